// The one table of settings keys: a fresh store reads every default, only a stored 1 is on, the
// families make their keys, and no two entries share a key.

#include "foundation/client/settings_keys.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/settings/settings_store.h"
#include "tests/support/scoped_data_dir.h"

namespace {

using namespace SettingsKeys;

TEST(SettingsKeys, AFreshInstallReadsEveryDefault) {
    BrasskeepTest::TempDir dir;
    Platform::SettingsStore store(dir.Path());
    // The default is -1 and not 0, so an unset level can be told from a stored 0.
    EXPECT_EQ(Read(store, GraphicsQualityLevel), -1);
    EXPECT_FALSE(IsOn(store, ShowFps));
    EXPECT_EQ(Read(store, GameCameraIndex), 0);
    EXPECT_EQ(Read(store, ControlsScheme), 0);
    EXPECT_TRUE(IsOn(store, EnableSound));
    EXPECT_TRUE(IsOn(store, EnableMusic));
    // For a text key the caller's third argument is what an empty store answers.
    EXPECT_EQ(Read(store, SelectedLanguage, "German"), "German");
    EXPECT_EQ(Read(store, Blood), "");
    // For a family the third argument is the name that the key is built from, not a default.
    EXPECT_EQ(Read(store, HelpSeen, "ShopFrame"), 0);
}

TEST(SettingsKeys, OnlyAStoredOneIsOn) {
    BrasskeepTest::TempDir dir;
    Platform::SettingsStore store(dir.Path());
    // ShowFps is off by default and the two sound keys are on, so a stored 2 must override both
    // kinds of default.
    for (const IntKey* key : {&ShowFps, &EnableSound, &EnableMusic}) {
        Write(store, *key, 2);
        EXPECT_FALSE(IsOn(store, *key)) << key->key;
        Write(store, *key, 1);
        EXPECT_TRUE(IsOn(store, *key)) << key->key;
    }
}

TEST(SettingsKeys, FamiliesMakeTheirKeysAroundTheName) {
    BrasskeepTest::TempDir dir;
    Platform::SettingsStore store(dir.Path());
    EXPECT_EQ(HelpSeen.KeyFor("ShopFrame"), "ShopFrame_help_seen");
    EXPECT_EQ(TutorialComplete.KeyFor("first"), "first_tutorial");
    // This family adds nothing to the name, so the permission name itself is the stored key.
    EXPECT_EQ(PermissionRefusal.KeyFor("READ_EXTERNAL_STORAGE"), "READ_EXTERNAL_STORAGE");
    // Written through the family and read back by the raw key, which proves that Write and KeyFor
    // agree on the text.
    Write(store, HelpSeen, "ShopFrame", 1);
    EXPECT_EQ(store.GetInt("ShopFrame_help_seen"), 1);
}

TEST(SettingsKeys, NoTwoEntriesShareAKey) {
    std::set<std::string_view> seen;
    for (std::string_view key : AllFixedKeys()) {
        EXPECT_TRUE(seen.insert(key).second) << key;
        // A fixed key with a family suffix could equal a family key made from some name, a clash
        // that the set cannot see.
        EXPECT_FALSE(key.ends_with(HelpSeen.suffix) || key.ends_with(TutorialComplete.suffix)) << key;
    }
}

}  // namespace
