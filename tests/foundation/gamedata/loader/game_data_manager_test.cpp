/*
 * Runs GameDataManager against real packaged data, a temporary download folder and temporary
 * settings. CheckDataIsLoaded fills the tables, preferring a downloaded file over the packaged
 * one, and does nothing more until SaveData has stored new files or Reset was called. When a load
 * fails, the downloaded data files are deleted and the packaged data is loaded instead. The tests
 * follow this through the log, the files on disk, the digests and the tables saved back to bytes.
 * The manager and the tables are shared by the process, so the fixture resets both around each
 * test.
 */
#include "foundation/gamedata/loader/game_data_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "foundation/core/game_utils.h"
#include "foundation/files/local_files.h"
#include "foundation/gamedata/battle/cards_db.h"
#include "foundation/gamedata/campaign/decks_db.h"
#include "foundation/gamedata/campaign/missions_db.h"
#include "foundation/gamedata/campaign/player_tables.h"
#include "foundation/gamedata/framework/game_parameters.h"
#include "platform/device/device_language.h"
#include "platform/settings/settings_store.h"
#include "platform/ui/localization_table.h"
#include "tests/support/capture_log.h"
#include "tests/support/scoped_data_dir.h"
#include "tests/support/table_records.h"
#include "tests/support/zip_bytes.h"

namespace BrasskeepServer::GameData {
namespace {

using Bytes = std::vector<std::uint8_t>;
using BrasskeepTest::MakeZip;

constexpr std::string_view LOAD_FAILED = "Exception on loading data: ";

// Throws when the file is absent, so a test stops there instead of comparing against empty data.
Bytes Packaged(std::string_view fileName) {
    const auto file = Utils::LoadBinary("/Export/" + std::string(fileName));
    if (!file) {
        throw std::runtime_error("not packaged: " + std::string(fileName));
    }
    return std::move(*file).Take();
}

// Turns the digest into the byte vector type of the tests, so that it can be compared with the
// stored hashes directly.
Bytes Digest(const Bytes& bytes) {
    const auto digest = GameUtils::CalculateMD5Hash(bytes);
    return Bytes(digest.begin(), digest.end());
}

// Saving gives back the bytes of the file a table was loaded from, which lets a test compare a
// whole table with its packaged file.
Bytes Saved(const IDatabase& table) {
    BinaryWriter writer;
    table.Save(writer);
    return writer.Take();
}

void ClearTables() {
    for (IDatabase* table : GameDataManager::LoadOrder()) {
        table->Clear();
    }
    // Needed on top of the loop, because clearing GameParameters leaves its static values as they
    // are.
    GameParameters::ResetToDefaults();
}

// Keeps the order in which the container is walked. The tests compare it with the order of
// reading, so don't sort it.
std::vector<std::string> Keys(const GameDataManager::DataHashes& hashes) {
    std::vector<std::string> keys;
    for (const auto& [name, digest] : hashes) {
        keys.push_back(name);
    }
    return keys;
}

std::vector<std::string> LinesStartingWith(const BrasskeepTest::CaptureLog& log, std::string_view prefix) {
    std::vector<std::string> lines;
    for (const auto& line : log.Lines()) {
        if (line.text.starts_with(prefix)) {
            lines.push_back(line.text);
        }
    }
    return lines;
}

// Set returns the previous override, which may be none, and the destructor puts it back. Nested
// instances therefore restore correctly as long as they end in reverse order.
class ScopedDeviceLanguage {
  public:
    explicit ScopedDeviceLanguage(Platform::SystemLanguage language)
        : previous_(Platform::DeviceLanguage::Set(language)) {}
    ~ScopedDeviceLanguage() { Platform::DeviceLanguage::Set(previous_); }

  private:
    std::optional<Platform::SystemLanguage> previous_;
};

// A device in English, no downloaded files, empty settings and empty tables; the loader forgets
// everything afterwards.
class GameDataManagerTest : public ::testing::Test {
  protected:
    GameDataManagerTest() {
        // The manager may still hold state from an earlier test, so it is reset before the new
        // table and settings are attached.
        GameDataManager::Reset();
        ClearTables();
        GameDataManager::SetLocalizationTable(&table);
        UseSettings(settingsDir.Path());
    }
    // The body of a destructor runs before the members are destroyed, so the manager is reset
    // while the localization table and settings it points to still exist.
    ~GameDataManagerTest() override {
        GameDataManager::Reset();
        ClearTables();
    }

    // A fresh store over `directory`, as the next start of the game opens it.
    Platform::SettingsStore& UseSettings(const std::filesystem::path& directory) {
        // The manager holds a plain pointer to the store, so it is detached before the old store
        // is destroyed and attached again once the new one is in place.
        GameDataManager::SetSettingsStore(nullptr);
        settings.reset();
        settings.emplace(directory);
        GameDataManager::SetSettingsStore(&*settings);
        return *settings;
    }

    // Every data file of the packaged data, in the order the loader reads them.
    static std::vector<std::string> PackagedFilesInReadOrder() {
        std::vector<std::string> names;
        for (const IDatabase* table : GameDataManager::LoadOrder()) {
            names.push_back(table->GetFileName());
            // The translations are read right after the first table, which lists the languages.
            // The expected order is therefore LanguagesDB, English, German and then the other
            // tables.
            if (names.size() == 1) {
                names.insert(names.end(), {"English", "German"});
            }
        }
        return names;
    }

    void ExpectPackagedDataLoaded() {
        for (const IDatabase* table : GameDataManager::LoadOrder()) {
            // Saving must reproduce the packaged file byte for byte, so a lost, changed or
            // reordered record in any loaded table is noticed.
            EXPECT_EQ(Saved(*table), Packaged(table->GetFileName())) << table->GetFileName();
        }
        EXPECT_EQ(Keys(GameDataManager::GetDataHashes()), PackagedFilesInReadOrder());
    }

    ScopedDeviceLanguage english{Platform::SystemLanguage::English};
    BrasskeepTest::ScopedDataDir data;
    // Declared before `settings`, because members are destroyed in reverse order: the store is
    // gone before its folder object is.
    BrasskeepTest::TempDir settingsDir;
    std::optional<Platform::SettingsStore> settings;
    Platform::LocalizationTable table;
};

TEST_F(GameDataManagerTest, PackagedDataLoadsEveryTableWithOneDigestPerFileRead) {
    BrasskeepTest::CaptureLog log;
    GameDataManager::CheckDataIsLoaded();

    ExpectPackagedDataLoaded();
    for (const auto& [name, digest] : GameDataManager::GetDataHashes()) {
        EXPECT_EQ(digest, Digest(Packaged(name))) << name;
    }
    EXPECT_TRUE(LinesStartingWith(log, LOAD_FAILED).empty());
    EXPECT_FALSE(log.Contains("Loading downloaded data"));
    EXPECT_EQ(table.language(), "English");
    EXPECT_TRUE(table.Exists("button_ok"));
    EXPECT_EQ(settings->GetString("selected_language"), "English");
    ASSERT_GT(CardsDB::Count(), 0);

    // A second call reads nothing and leaves the tables as they are.
    MissionsDB::Instance().Clear();
    log.Clear();
    GameDataManager::CheckDataIsLoaded();
    EXPECT_EQ(MissionsDB::Count(), 0);
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(Keys(GameDataManager::GetDataHashes()), PackagedFilesInReadOrder());
}

// Downloaded copies make every read of a table file show in the log.
TEST_F(GameDataManagerTest, ALoadReadsEveryTableFileExactlyOnce) {
    std::map<std::string, int> expected;
    for (const IDatabase* table : GameDataManager::LoadOrder()) {
        // A downloaded copy has the table's file name plus ".bytes". The content is the packaged
        // one, so the load succeeds and merely takes another path.
        data.Put(table->GetFileName() + ".bytes", Packaged(table->GetFileName()));
        expected[table->GetFileName()] = 1;
    }
    BrasskeepTest::CaptureLog log;
    GameDataManager::CheckDataIsLoaded();

    std::map<std::string, int> reads;
    constexpr std::string_view DOWNLOADED = "Loading downloaded data: ";
    for (const std::string& line : LinesStartingWith(log, DOWNLOADED)) {
        ++reads[line.substr(DOWNLOADED.size())];
    }
    // Comparing whole maps catches a file read twice, a file not read at all and a read of a name
    // that isn't expected.
    EXPECT_EQ(reads, expected);
    EXPECT_TRUE(LinesStartingWith(log, LOAD_FAILED).empty());
}

TEST_F(GameDataManagerTest, ABadDownloadedFileIsDeletedAndThePackagedDataLoadsWithTheOtherFilesUntouched) {
    Bytes wrongVersion = Packaged("MissionsDB");
    // The version is a little-endian integer at the start of the file. Replacing its lowest byte
    // turns version 2 into the 99 that the expected message shows.
    wrongVersion[0] = 99;
    // These two readers log a wrong version byte and leave their table empty.
    Bytes unitsWrongVersion = Packaged("Units");
    unitsWrongVersion[0] = 4;
    Bytes decksWrongVersion = Packaged("Decks");
    decksWrongVersion[0] = 2;
    const Bytes unsafeLanguage = [] {
        const BrasskeepTest::ScopedTables<LanguagesDB> scratch;
        LanguageData language;
        language.id = 1;
        // A language's name is also the name of its translation file. With a path step in it the
        // load must fail with UnsafePathException, not look outside the data folder.
        language.name = "../account";
        BrasskeepTest::AddRecord<LanguagesDB>(language);
        return Saved(LanguagesDB::Instance());
    }();
    const struct {
        const char* file;
        Bytes bytes;
        const char* failure;
    } cases[] = {
        {"MissionsDB.bytes", wrongVersion, "MissionsDB: data file has wrong version(99), expected: 2"},
        {"LanguagesDB.bytes", unsafeLanguage, "UnsafePathException"},
        {"Units.bytes", unitsWrongVersion, "EmptyDataTableException: Data file loaded no records: Units"},
        {"Decks.bytes", decksWrongVersion, "EmptyDataTableException: Data file loaded no records: Decks"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        GameDataManager::Reset();
        // Places the settings in the same folder as the downloaded files, so deleting too much
        // there would lose the controls_scheme value checked below.
        Platform::SettingsStore& stored = UseSettings(data.Path());
        stored.SetInt("controls_scheme", 2);
        // Files that must survive the cleanup. notes.bytes has the extension of a data file but
        // not the name of one, so deleting by extension alone would fail here.
        const std::vector<std::pair<std::string, Bytes>> keep = {
            {"account", {1, 2, 3}}, {"Level_01_saved_game", {4, 5, 6}}, {"notes.bytes", {7}}};
        for (const auto& [name, bytes] : keep) {
            data.Put(name, bytes);
        }
        data.Put("CoversDB.bytes", Packaged("CoversDB"));  // a good downloaded copy goes too
        data.Put(c.file, c.bytes);

        BrasskeepTest::CaptureLog log;
        GameDataManager::CheckDataIsLoaded();

        const std::vector<std::string> failures = LinesStartingWith(log, LOAD_FAILED);
        // Exactly one failure means that the downloaded data failed and the packaged data then
        // loaded without one.
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_NE(failures[0].find(c.failure), std::string::npos) << failures[0];
        EXPECT_EQ(log.Lines().back().text, failures[0]) << "logged once the reload is over";
        EXPECT_FALSE(data.Read(c.file));
        EXPECT_FALSE(data.Read("CoversDB.bytes"));
        for (const auto& [name, bytes] : keep) {
            EXPECT_EQ(data.Read(name), bytes) << name;
        }
        EXPECT_EQ(stored.GetInt("controls_scheme"), 2);
        ExpectPackagedDataLoaded();
        EXPECT_EQ(*GameDataManager::GetDataHashes().find("MissionsDB"), Digest(Packaged("MissionsDB")));
    }
}

TEST_F(GameDataManagerTest, AFailedReloadIsOnlyLoggedUntilTheServerSendsData) {
    // Packaged data without the decks: both loads fail at the decks table.
    std::vector<std::pair<std::string, Bytes>> files;
    // The files are collected before ScopedPackagedDir is set up, since the packaged folder is
    // then replaced by one that lacks the decks.
    for (const std::string& name : PackagedFilesInReadOrder()) {
        files.emplace_back(name, Packaged(name));
    }
    const Bytes decks = Packaged("Decks");
    BrasskeepTest::ScopedPackagedDir packaged;
    for (const auto& [name, bytes] : files) {
        if (name != "Decks") {
            packaged.Put("Export/" + name, bytes);
        }
    }

    BrasskeepTest::CaptureLog log;
    GameDataManager::CheckDataIsLoaded();
    const std::vector<std::string> failures = LinesStartingWith(log, LOAD_FAILED);
    ASSERT_EQ(failures.size(), 2u) << "the reload's failure, then the first load's";
    for (const std::string& failure : failures) {
        EXPECT_NE(failure.find("Data file not found: Decks"), std::string::npos) << failure;
    }
    EXPECT_GT(CardsDB::Count(), 0) << "the tables stay as far as they were loaded";
    // Loading stops at the missing file. Tables ahead of it, such as the cards, keep their
    // records, and the decks stay empty.
    EXPECT_EQ(DecksDB::Count(), 0);

    log.Clear();
    // A failed load still counts as done: without new data this call doesn't try again, so nothing
    // is logged.
    GameDataManager::CheckDataIsLoaded();
    EXPECT_TRUE(log.Lines().empty());

    // Storing a file is what allows another attempt. The decks now come from the download and the
    // other files from the packaged folder.
    GameDataManager::SaveData(GameDataManager::DataBytes{{"Decks", MakeZip("Decks", decks)}});
    GameDataManager::CheckDataIsLoaded();
    EXPECT_TRUE(LinesStartingWith(log, LOAD_FAILED).empty());
    EXPECT_TRUE(log.Contains("Loading downloaded data: Decks"));
    EXPECT_GT(DecksDB::Count(), 0);
}

TEST_F(GameDataManagerTest, SaveDataStoresTheServersFilesAndMakesTheNextCheckReload) {
    GameDataManager::CheckDataIsLoaded();
    Bytes covers = Packaged("CoversDB");
    const Bytes english = Packaged("English");

    BrasskeepTest::CaptureLog log;
    // One ordinary archive, one entry that is no archive, and one stored without compression. The
    // broken entry sits in the middle to show that those after it are still handled.
    GameDataManager::SaveData(GameDataManager::DataBytes{
        {"CoversDB", MakeZip("CoversDB", covers)},
        {"WeaponsDB", Bytes{'n', 'o', 't', ' ', 'z', 'i', 'p'}},
        {"English", MakeZip("English", english, ZIP_CM_STORE)},
    });
    EXPECT_EQ(data.Read("CoversDB.bytes"), covers);
    EXPECT_EQ(data.Read("English.bytes"), english);
    EXPECT_FALSE(data.Read("WeaponsDB.bytes"));
    // One error for three entries: a bad archive is reported by itself and doesn't undo or stop
    // the others.
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find("ZipException"), std::string::npos) << log.Errors()[0];

    log.Clear();
    GameDataManager::CheckDataIsLoaded();
    EXPECT_TRUE(log.Contains("Loading downloaded data: CoversDB"));
    EXPECT_TRUE(log.Contains("Loading downloaded data: English"));
    EXPECT_TRUE(LinesStartingWith(log, LOAD_FAILED).empty());
    // The downloaded files have the packaged content, so the same comparison still holds after a
    // load from mixed sources.
    ExpectPackagedDataLoaded();

    // No data at all is a valid argument and must not cause a reload.
    GameDataManager::SaveData(std::nullopt);
    log.Clear();
    GameDataManager::CheckDataIsLoaded();
    EXPECT_TRUE(log.Lines().empty()) << "nothing stored, nothing reloaded";
}

TEST_F(GameDataManagerTest, SaveDataRefusesNamesThatAreNotDataFiles) {
    GameDataManager::CheckDataIsLoaded();
    const Bytes archive = MakeZip("x", Bytes{1, 2, 3});
    // The place where "../x" would land if the name were joined to the data folder unchecked.
    const std::filesystem::path outside = data.Path().parent_path() / "x.bytes";
    // The list covers names with path parts, the empty name, names of local files, a name that
    // already has the extension, and one in the wrong case. GameParametersStr is registered but
    // not loaded, and Korean is not in the loaded languages table, so neither counts as a data
    // file.
    for (const char* name : {"../x", "/tmp/x", "sub/MissionsDB", "..", "", "account", "Level_01_saved_game",
                             "MissionsDB.bytes", "missionsdb", "GameParametersStr", "Korean"}) {
        BrasskeepTest::CaptureLog log;
        GameDataManager::SaveData(GameDataManager::DataBytes{{name, archive}});
        EXPECT_EQ(log.Errors().size(), 1u) << name;
        // The folder may not exist yet, since nothing has been written. The existence check comes
        // first because is_empty throws on a missing path.
        EXPECT_TRUE(!std::filesystem::exists(data.Path()) || std::filesystem::is_empty(data.Path())) << name;
        EXPECT_FALSE(std::filesystem::exists(outside)) << name;
    }
    BrasskeepTest::CaptureLog log;
    GameDataManager::CheckDataIsLoaded();
    EXPECT_TRUE(log.Lines().empty()) << "nothing was stored, so the data stays loaded";
}

TEST_F(GameDataManagerTest, AnEntryThatFailsLeavesThePreviousFileWholeAndTheOthersAreStored) {
    const Bytes previous = Packaged("MissionsDB");
    const Bytes covers = Packaged("CoversDB");

    // The content is damaged after the archive's headers: it fails only while inflating.
    Bytes damaged = MakeZip("MissionsDB", previous, ZIP_CM_STORE);
    // The entry is stored uncompressed, so its content appears unchanged in the archive. Sixteen
    // content bytes are searched for to find a position behind the headers, and changing one byte
    // there makes the checksum wrong while the archive still opens.
    const auto at = std::search(damaged.begin(), damaged.end(), previous.begin() + 8, previous.begin() + 24);
    ASSERT_NE(at, damaged.end());
    *at ^= 0x5A;
    // A zip keeps its directory at the end, so half of the file has none.
    const Bytes truncated = [&] {
        Bytes zip = MakeZip("MissionsDB", previous);
        zip.resize(zip.size() / 2);
        return zip;
    }();
    // One byte more than the cap, the nearest size above it.
    const Bytes oversized = MakeZip("MissionsDB", Bytes(GameDataManager::MAX_DATA_FILE_SIZE + 1, 0));

    const struct {
        const char* what;
        Bytes archive;
    } cases[] = {{"CRC mismatch", damaged}, {"cut short", truncated}, {"above the size cap", oversized}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Put back for each case, so the check below compares with a file that was in place before
        // the failing entry arrived.
        data.Put("MissionsDB.bytes", previous);
        BrasskeepTest::CaptureLog log;
        GameDataManager::SaveData(GameDataManager::DataBytes{
            {"MissionsDB", c.archive},
            {"CoversDB", MakeZip("CoversDB", covers)},
        });
        EXPECT_EQ(log.Errors().size(), 1u);
        EXPECT_EQ(data.Read("MissionsDB.bytes"), previous);
        EXPECT_EQ(data.Read("CoversDB.bytes"), covers);
        // Removed so that the next case has to store it anew, and so that the scan below expects
        // nothing but the missions file.
        std::filesystem::remove(data.Path() / "CoversDB.bytes");
        for (const auto& entry : std::filesystem::directory_iterator(data.Path())) {
            EXPECT_EQ(entry.path().filename(), "MissionsDB.bytes") << "no temporary file is left";
        }
    }

    // A file that can't be replaced at all (here a folder stands in its way) is logged too.
    std::filesystem::create_directory(data.Path() / "WeaponsDB.bytes");
    BrasskeepTest::CaptureLog log;
    GameDataManager::SaveData(GameDataManager::DataBytes{
        {"WeaponsDB", MakeZip("WeaponsDB", Packaged("WeaponsDB"))},
        {"CoversDB", MakeZip("CoversDB", covers)},
    });
    EXPECT_EQ(log.Errors().size(), 1u);
    EXPECT_EQ(data.Read("CoversDB.bytes"), covers);
}

TEST_F(GameDataManagerTest, ANewLanguageArrivesWithItsTableAndAKoreanDeviceSwitchesToItOnce) {
    // Overrides the fixture's English setting until the test ends.
    ScopedDeviceLanguage korean(Platform::SystemLanguage::Korean);
    const BrasskeepTest::CaptureLog quiet;
    GameDataManager::CheckDataIsLoaded();
    EXPECT_EQ(table.language(), "English") << "no Korean in the packaged data";
    // The setting is 1 although no switch took place, so the later start on a Korean device uses a
    // fresh settings folder instead of this one.
    EXPECT_EQ(settings->GetInt("auto_language"), 1);

    // The server adds Korean: its file comes ahead of the table that names it.
    LanguageData languageKorean;
    languageKorean.id = 3;
    languageKorean.name = "Korean";
    languageKorean.localizedName = "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4";
    BrasskeepTest::AddRecord<LanguagesDB>(languageKorean);
    const Bytes languages = Saved(LanguagesDB::Instance());
    LanguagesDB::Instance().Clear();  // so only the arriving table can vouch for the name
    const std::string koreanText = "button_ok = \xED\x99\x95\xEC\x9D\xB8\n";
    // Korean alone would be refused as an unknown name. It is accepted here because the languages
    // table in the same batch lists it, even though that table comes second.
    GameDataManager::SaveData(GameDataManager::DataBytes{
        {"Korean", MakeZip({{"Korean", koreanText}})},
        {"LanguagesDB", MakeZip("LanguagesDB", languages)},
    });
    EXPECT_TRUE(data.Read("Korean.bytes"));

    // A fresh start of the game on a Korean device with no settings at all.
    BrasskeepTest::TempDir freshSettings;
    UseSettings(freshSettings.Path());
    // No Reset is needed before this call, since the files just stored already make it load again.
    GameDataManager::CheckDataIsLoaded();
    EXPECT_EQ(table.language(), "Korean");
    EXPECT_EQ(table.Get("button_ok"), "\xED\x99\x95\xEC\x9D\xB8");
    EXPECT_EQ(table.Get("button_back"), GameDataManager::GetLanguageDictionary("English")->at("button_back"))
        << "a key Korean lacks shows the English text";
    EXPECT_EQ(settings->GetInt("auto_language"), 1);
    EXPECT_TRUE(GameDataManager::GetDataHashes().contains("Korean"));

    // The player picks English; the next start keeps it.
    ASSERT_TRUE(GameDataManager::SetCurrentLanguage("English"));
    // Reset stands for the end of the game and drops the attached table and settings, so both are
    // attached again before the next load.
    GameDataManager::Reset();
    GameDataManager::SetLocalizationTable(&table);
    // The same folder as before, so the player's choice and auto_language are still there. The
    // device is still Korean, yet the language must remain English.
    UseSettings(freshSettings.Path());
    GameDataManager::CheckDataIsLoaded();
    EXPECT_EQ(table.language(), "English");
}

}  // namespace
}  // namespace BrasskeepServer::GameData
