/*
 * Checks that settings persist in a file, that each value is read back under the kind it was
 * stored as, and where the file goes by default. Each store is opened on a temporary directory, so
 * the user's own settings stay untouched.
 */
#include "platform/settings/settings_store.h"

#include <gtest/gtest.h>

#include "tests/support/scoped_data_dir.h"
#include "tests/support/scoped_env.h"

namespace Platform {
namespace {

TEST(SettingsStore, ValuesSurviveANewInstanceExactlyAsGiven) {
    BrasskeepTest::TempDir dir;
    {
        // The inner block closes this store before the second one opens, so the values read below
        // must come from the file. The directory nested doesn't exist yet, and opening the store
        // creates it.
        SettingsStore store(dir.Path() / "nested");
        // Quote marks, a semicolon and bytes outside ASCII would break a query pasted together
        // from text, so they must come back unchanged.
        store.SetString("selected_language", "Kor\xea\xb5\xad\xec\x96\xb4 'x\"; DROP");
        store.SetInt("auto_language", 1);
        store.SetFloat("music volume", 0.25f);
        store.SetString("", "empty key");
    }
    SettingsStore store(dir.Path() / "nested");
    EXPECT_EQ(store.GetString("selected_language"), "Kor\xea\xb5\xad\xec\x96\xb4 'x\"; DROP");
    EXPECT_EQ(store.GetInt("auto_language"), 1);
    EXPECT_FLOAT_EQ(store.GetFloat("music volume"), 0.25f);
    EXPECT_EQ(store.GetString(""), "empty key");
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "nested" / "settings" / "settings.sqlite"));
}

TEST(SettingsStore, MissingOrOtherKindGivesTheDefault) {
    BrasskeepTest::TempDir dir;
    SettingsStore store(dir.Path());
    EXPECT_EQ(store.GetInt("none", 7), 7);
    store.SetInt("n", 3);
    // Kinds aren't converted: the stored 3 is returned neither as text nor as 3.0.
    EXPECT_EQ(store.GetString("n", "d"), "d");
    EXPECT_FLOAT_EQ(store.GetFloat("n", 1.5f), 1.5f);
    // A key holds one value, so the text replaces the number and GetInt falls back to its default.
    store.SetString("n", "now text");
    EXPECT_EQ(store.GetInt("n", -1), -1);
    EXPECT_TRUE(store.HasKey("n"));
    store.DeleteKey("n");
    EXPECT_FALSE(store.HasKey("n"));
    store.SetInt("a", 1);
    store.DeleteAll();
    EXPECT_FALSE(store.HasKey("a"));
}

TEST(SettingsStore, DefaultDirectoryPrefersTheEnvironmentSetting) {
    {
        const BrasskeepTest::ScopedEnv data("BRASSKEEP_DATA_DIR", "/tmp/bk-data");
        EXPECT_EQ(DefaultDataDirectory(), std::filesystem::path("/tmp/bk-data"));
    }
    // Clears the first variable, which would otherwise win over XDG_DATA_HOME. Its value is used
    // as it stands, while the XDG path gets a brasskeep folder added.
    const BrasskeepTest::ScopedEnv noData("BRASSKEEP_DATA_DIR", nullptr);
    const BrasskeepTest::ScopedEnv xdg("XDG_DATA_HOME", "/tmp/xdg");
    EXPECT_EQ(DefaultDataDirectory(), std::filesystem::path("/tmp/xdg/brasskeep"));
}

TEST(SettingsStore, UnopenableFileFailsClearly) {
    BrasskeepTest::TempDir dir;
    // A plain file holds the name, so no directory can be made there.
    dir.Put("blocker", "a file where the directory should be");
    EXPECT_THROW(SettingsStore(dir.Path() / "blocker"), std::runtime_error);
}

}  // namespace
}  // namespace Platform
