/*
 * Checks how Translations picks a language at start, loads it into the table with English filling
 * the gaps, and remembers the choice. FakeSource supplies the language names and files and logs
 * the reads, while the settings live in a temporary directory that outlasts each StartGame.
 * Calling StartGame again therefore acts as a restart with the stored choice, and the device
 * language is replaced for the length of a test.
 */
#include "foundation/localization/translations.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "foundation/files/storage_paths.h"
#include "platform/device/device_language.h"
#include "platform/settings/settings_store.h"
#include "platform/ui/localization_table.h"
#include "tests/support/scoped_data_dir.h"

namespace BrasskeepServer {
namespace {

using Platform::SystemLanguage;

// The loader's side: a languages table and the files it can read.
class FakeSource final : public TranslationSource {
  public:
    std::vector<std::string> names;
    // std::less<> lets find take the string_view directly, without building a string.
    std::map<std::string, std::string, std::less<>> files;
    std::vector<std::string> reads;

    std::vector<std::string> LanguageNames() const override { return names; }
    std::unique_ptr<MemoryStream> ReadFile(std::string_view fileName) override {
        // Logged before the lookup, so a request for a file that does not exist is recorded too.
        reads.emplace_back(fileName);
        const auto it = files.find(fileName);
        if (it == files.end()) {
            return nullptr;
        }
        return std::make_unique<MemoryStream>(
            std::vector<std::uint8_t>(it->second.begin(), it->second.end()));
    }
};

// Set returns the earlier value, which the destructor puts back, so a test that stops early does
// not leave its language to the next one.
class ScopedDeviceLanguage {
  public:
    explicit ScopedDeviceLanguage(SystemLanguage language)
        : previous_(Platform::DeviceLanguage::Set(language)) {}
    ~ScopedDeviceLanguage() { Platform::DeviceLanguage::Set(previous_); }

  private:
    std::optional<SystemLanguage> previous_;
};

class TranslationsTest : public ::testing::Test {
  protected:
    // German deliberately lacks button_cancel, and Korean has only button_ok, so the English
    // fallback has something to fill in.
    TranslationsTest() {
        source.names = {"English", "German", "Korean", "Russian"};
        source.files = {
            {"English", "button_ok = OK\nbutton_back = Back\nbutton_cancel = Cancel"},
            {"German",
             "button_ok = Gut\nbutton_back = Zur\xC3\xBC"
             "ck"},
            {"Korean", "button_ok = \xED\x99\x95\xEC\x9D\xB8"},
            {"Russian", "button_ok = \xD0\x94\xD0\xB0"},
        };
    }

    // What the next start of the game sees: a fresh store over the same directory.
    std::string StartGame() {
        Platform::SettingsStore settings(dir.Path());
        Platform::LocalizationTable table;
        // The Translations object is gone after this line; what carries over to the next start is
        // what the settings store has kept in the directory.
        Translations(source, settings, table).LoadTranslations();
        return table.language();
    }

    BrasskeepTest::TempDir dir;
    FakeSource source;
};

TEST_F(TranslationsTest, AKoreanDeviceSwitchesToKoreanOnceAndAManualChoiceSticks) {
    // The first start finds auto_language unset, switches to Korean and stores 1. Later starts see
    // that 1 and leave the manual English choice alone, although the device is still Korean.
    ScopedDeviceLanguage korean(SystemLanguage::Korean);
    EXPECT_EQ(StartGame(), "Korean");
    {
        // The inner block ends this store before the next StartGame opens its own on the same
        // directory.
        Platform::SettingsStore settings(dir.Path());
        EXPECT_EQ(settings.GetInt("auto_language", 0), 1);
        EXPECT_EQ(settings.GetString("selected_language"), "Korean");

        Platform::LocalizationTable table;
        Translations translations(source, settings, table);
        ASSERT_TRUE(translations.SetCurrentLanguage("English"));
        EXPECT_EQ(table.language(), "English");
    }
    EXPECT_EQ(StartGame(), "English");
    EXPECT_EQ(StartGame(), "English");
}

TEST_F(TranslationsTest, ALanguageThatSwitchesNoDeviceKeepsTheStoredChoice) {
    // Russian is not among the new languages, so no automatic switch happens and auto_language is
    // never written. The device language is used only while no choice is stored.
    ScopedDeviceLanguage russian(SystemLanguage::Russian);
    EXPECT_EQ(StartGame(), "Russian") << "the device language stands in for a missing choice";
    Platform::SettingsStore(dir.Path()).SetString("selected_language", "German");
    EXPECT_EQ(StartGame(), "German");
    EXPECT_FALSE(Platform::SettingsStore(dir.Path()).HasKey("auto_language"));
}

TEST_F(TranslationsTest, AKeyTheLanguageLacksShowsTheEnglishText) {
    Platform::SettingsStore settings(dir.Path());
    Platform::LocalizationTable table;
    Translations translations(source, settings, table);
    ASSERT_TRUE(translations.SetCurrentLanguage("German"));
    EXPECT_EQ(table.language(), "German");
    EXPECT_EQ(table.Get("button_ok"), "Gut");
    EXPECT_EQ(table.Get("button_back"),
              "Zur\xC3\xBC"
              "ck");
    EXPECT_EQ(table.Get("button_cancel"), "Cancel");
    // Two German texts plus the one taken from English.
    EXPECT_EQ(table.dictionary().size(), 3u);
}

TEST_F(TranslationsTest, MissingKeysAreAddedInTheFallbacksOrder) {
    TranslationDictionary german = TranslationFile::Parse("c = drei\na = eins");
    // Walking the fallback as a, d, b, c: a and c exist already and keep their German text and
    // place, while d and then b are appended.
    Translations::AddMissingKeys(german, TranslationFile::Parse("a = one\nd = four\nb = two\nc = three"));
    const std::vector<std::pair<std::string, std::string>> expected{
        {"c", "drei"}, {"a", "eins"}, {"d", "four"}, {"b", "two"}};
    EXPECT_EQ(std::vector(german.begin(), german.end()), expected);
}

TEST_F(TranslationsTest, ALanguageThatCannotBeSetChangesNothing) {
    source.names.push_back("Italian");  // a record without a file
    Platform::SettingsStore settings(dir.Path());
    Platform::LocalizationTable table;
    // A language and text set beforehand would reveal a failed call that had already touched the
    // table.
    table.Set("Korean", {{"button_ok", "x"}});
    Translations translations(source, settings, table);
    // The first three are not in the languages table, which is matched by exact case; Italian is
    // listed, but its file cannot be read.
    for (const char* name : {"", "Klingon", "english", "Italian"}) {
        EXPECT_FALSE(translations.SetCurrentLanguage(name)) << name;
    }
    // The German file is still there, but a language is refused as a whole when its fallback
    // cannot be loaded.
    source.files.erase("English");
    EXPECT_FALSE(translations.SetCurrentLanguage("German")) << "no English to fall back on";
    EXPECT_EQ(table.language(), "Korean");
    EXPECT_FALSE(settings.HasKey("selected_language"));
}

TEST_F(TranslationsTest, AChoiceThatCannotBeSetFallsBackToEnglish) {
    ScopedDeviceLanguage english(SystemLanguage::English);
    Platform::SettingsStore(dir.Path()).SetString("selected_language", "Klingon");
    EXPECT_EQ(StartGame(), "English");
    // The unusable name is also replaced in the settings, so the next start finds a valid choice.
    EXPECT_EQ(Platform::SettingsStore(dir.Path()).GetString("selected_language"), "English");
}

TEST_F(TranslationsTest, EveryLanguageFileIsReadOnceBeforeTheChoice) {
    ScopedDeviceLanguage english(SystemLanguage::English);
    // Spanish appears among the reads although ReadFile returns null for it, and the languages
    // after it are still read.
    source.names.insert(source.names.begin() + 1, "Spanish");  // no file: skipped
    StartGame();
    const std::vector<std::string> expected{"English", "Spanish", "German", "Korean", "Russian",
                                            // setting English reads it, then its fallback
                                            "English", "English"};
    EXPECT_EQ(source.reads, expected);
}

TEST_F(TranslationsTest, ALanguageNameThatIsNoPlainFileNameIsRefused) {
    ScopedDeviceLanguage english(SystemLanguage::English);
    for (const char* name : {"../account", "sub/English", "..", ""}) {
        // English comes first, so its read shows that loading had begun, and the absence of a
        // second read shows that the name was refused before it reached the source.
        source.names = {"English", name};
        source.reads.clear();
        EXPECT_THROW(StartGame(), UnsafePathException) << name;
        EXPECT_EQ(source.reads, std::vector<std::string>{"English"}) << name;
    }
    Platform::SettingsStore settings(dir.Path());
    Platform::LocalizationTable table;
    source.names = {"English", "../account"};
    // Being listed in the languages table does not help the name: setting it throws, where an
    // unknown language would only return false.
    EXPECT_THROW(Translations(source, settings, table).SetCurrentLanguage("../account"), UnsafePathException);
}

}  // namespace
}  // namespace BrasskeepServer
