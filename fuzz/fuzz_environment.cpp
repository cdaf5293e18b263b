/*
 * Sets up one process-wide environment on first use and builds levels and battles from packaged
 * content on top of it. Env() holds the scratch directory, settings, text table and an empty
 * account. The packaged tables go through a full load once, and later restores reload just the
 * tables that downloaded files had replaced. PackagedLevel and TutorialBattle make sure the tables
 * are loaded before they build anything, and PlayOn then drives a battle by executing requests on
 * it. Levels share one account and battles another, so changes to those accounts outlive a single
 * level or battle.
 */
#include "fuzz/fuzz_environment.h"

#include <stdlib.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "account/account_data.h"
#include "foundation/core/game_utils.h"
#include "foundation/core/random_generator.h"
#include "foundation/files/account_files.h"
#include "foundation/files/local_files.h"
#include "foundation/files/storage_paths.h"
#include "foundation/gamedata/battle/cards_db.h"
#include "foundation/gamedata/battle/units_db.h"
#include "foundation/gamedata/campaign/decks_db.h"
#include "foundation/gamedata/campaign/missions_db.h"
#include "foundation/gamedata/campaign/player_tables.h"
#include "foundation/gamedata/framework/game_parameters.h"
#include "foundation/gamedata/loader/game_data_manager.h"
#include "fuzz/fuzz_target.h"
#include "platform/core/log_sink.h"
#include "platform/settings/settings_store.h"
#include "platform/ui/localization_table.h"
#include "protocol/requests/battle_requests.h"
#include "protocol/users/abstract_user.h"
#include "quests/quest_event_manager.h"
#include "rules/cells/cell_data.h"
#include "rules/level/level_data.h"
#include "rules/units/server_unit.h"
#include "server/battle_quest_manager.h"
#include "server/server_game_logic.h"

namespace BrasskeepFuzz {

namespace {

using BrasskeepServer::GameData::GameDataManager;

// Millions of inputs are logged about; the lines would only slow the run down.
class DroppingSink final : public Platform::LogSink {
  public:
    void Write(Platform::LogLevel, std::string_view) override {}
};

// mkdtemp needs a writable buffer because it replaces the six X characters in place, so afterwards
// pattern holds the name of the directory it created, for example one ending in
// brasskeep-fuzz-a1B2c3.
std::filesystem::path MakeScratchDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "brasskeep-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("Cannot create a scratch directory from " + pattern);
    }
    return pattern;
}

struct Environment {
    // Members are initialized in declaration order, so scratch must stay declared before settings,
    // which is constructed from it.
    Environment() : scratch(MakeScratchDirectory()), settings(scratch) {
        Platform::LogOutput::SetSink(std::make_unique<DroppingSink>());
        BrasskeepServer::StoragePaths::SetPersistentDataPath(scratch / "data");
    }
    // The error_code overload is used because an exception must not leave a destructor; a
    // directory that cannot be removed is simply left behind.
    ~Environment() {
        std::error_code ignored;
        std::filesystem::remove_all(scratch, ignored);
    }
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

    std::filesystem::path scratch;
    Platform::SettingsStore settings;
    Platform::LocalizationTable table;
    bool tablesLoaded = false;
    BrasskeepServer::AccountData account;
};

// The function-local static is built by the first caller and destroyed at normal process exit,
// which is when the scratch directory goes. If its constructor throws, the next call tries again.
Environment& Env() {
    static Environment environment;
    return environment;
}

// Reset comes before the stores are set and the load is triggered. The manager receives raw
// pointers into Env(), which stay valid because the environment lives until exit.
void LoadPackagedTables() {
    Environment& env = Env();
    env.settings.DeleteAll();  // the language chosen by an earlier load
    GameDataManager::Reset();
    GameDataManager::SetSettingsStore(&env.settings);
    GameDataManager::SetLocalizationTable(&env.table);
    GameDataManager::CheckDataIsLoaded();
    using namespace BrasskeepServer::GameData;
    // Empty tables are checked for here, so a wrong packaged directory stops the run instead of
    // letting inputs run against no data.
    if (CardsDB::Count() == 0 || UnitsDB::Count() == 0 || DecksDB::Count() == 0) {
        throw std::runtime_error("The packaged tables did not load; is BRASSKEEP_PACKAGED_DIR right?");
    }
    // Set last: when the load throws, the flag stays false and the next call loads again.
    env.tablesLoaded = true;
}

}  // namespace

const std::filesystem::path& ScratchDirectory() {
    return Env().scratch;
}

void UsePackagedTables() {
    if (!Env().tablesLoaded) {
        LoadPackagedTables();
    }
}

void RestorePackagedTables() {
    if (!Env().tablesLoaded) {
        LoadPackagedTables();
        return;
    }
    // Only the downloaded files' tables differ from the packaged ones; a whole load would take
    // most of an input's time.
    std::vector<std::string> downloaded;
    // When nothing was ever downloaded the data directory may not exist; with the error code the
    // iterator is then simply at its end, and the list stays empty.
    std::error_code missing;
    for (const auto& entry : std::filesystem::directory_iterator(ScratchDirectory() / "data", missing)) {
        downloaded.push_back(entry.path().stem().string());
        std::filesystem::remove_all(entry.path());
    }
    if (downloaded.empty()) {
        return;
    }
    using namespace BrasskeepServer::GameData;
    // A file belongs to a table when its name without the extension equals the table's file name,
    // so cards.bin would match a table named cards.
    const auto wasDownloaded = [&downloaded](const IDatabase& table) {
        return std::find(downloaded.begin(), downloaded.end(), table.GetFileName()) != downloaded.end();
    };
    std::size_t reloaded = 0;
    // Walking the loader's own order keeps the reloaded tables in the same sequence relative to
    // each other as in a whole load.
    for (IDatabase* table : GameDataManager::LoadOrder()) {
        if (wasDownloaded(*table)) {
            // Defaults go in first, so a parameter the packaged file does not set cannot keep its
            // downloaded value.
            if (table->GetFileName() == GameParameters().GetFileName()) {
                GameParameters::ResetToDefaults();
            }
            GameDataManager::LoadData(*table);
            ++reloaded;
        }
    }
    // Linking waits until the loop has finished, so it runs with every affected table already back
    // to its packaged content.
    if (wasDownloaded(CardsDB())) {
        CardsDB::Link();
    }
    // Fewer reloads than files means some file matched no table. With a table file and a language
    // file downloaded, reloaded is 1 and downloaded.size() is 2, so the translations are loaded
    // again.
    if (reloaded != downloaded.size() || wasDownloaded(LanguagesDB::Instance())) {
        // A language file, or the languages themselves: the texts shown change with them.
        Env().settings.DeleteAll();
        GameDataManager::LoadTranslations();
    }
}

namespace {

std::vector<std::uint8_t> PackagedBytes(const std::string& path) {
    const std::unique_ptr<BrasskeepServer::MemoryStream> file = Utils::LoadBinary(path);
    if (file == nullptr) {
        throw std::runtime_error("No packaged file " + path + "; is BRASSKEEP_PACKAGED_DIR right?");
    }
    const std::span<const std::uint8_t> bytes = file->Bytes();
    return {bytes.begin(), bytes.end()};
}

}  // namespace

// The bytes are read once and kept in a static, so the returned span stays valid until the process
// exits.
std::span<const std::uint8_t> PackagedLevelBytes() {
    static const std::vector<std::uint8_t> bytes = PackagedBytes(std::string("/Export/") + PACKAGED_SCENE);
    return bytes;
}

std::span<const std::uint8_t> PackagedQuestBytes() {
    static const std::vector<std::uint8_t> bytes =
        PackagedBytes(std::string("/Export/") + PACKAGED_SCENE + "_events");
    return bytes;
}

std::unique_ptr<BrasskeepServer::LevelData> PackagedLevel(bool isSavedGame) {
    UsePackagedTables();
    auto level = std::make_unique<BrasskeepServer::LevelData>(Env().account, nullptr, nullptr);
    BrasskeepServer::BinaryReader reader(PackagedLevelBytes());
    level->Init(reader, isSavedGame);
    BrasskeepServer::QuestEvents::QuestEventManager::InstallOn(*level, &Env().account);
    return level;
}

namespace {

// A battle user that hears nothing.
class SilentUser final : public BrasskeepServer::AbstractUser {
  public:
    // The account is borrowed, not owned, and must outlive the user; FakeAccount() provides that.
    SilentUser(BrasskeepServer::AccountData* account, bool isAi) : account_(account), isAi_(isAi) {}
    BrasskeepServer::AccountData* GetAccountData() override { return account_; }
    void SendServerEvent(const std::shared_ptr<BrasskeepServer::AbstractEvent>&) override {}
    bool IsAi() const override { return isAi_; }

  private:
    BrasskeepServer::AccountData* account_;
    bool isAi_;
};

// Parsed from the packaged resource on the first call; both users of every battle point at this
// same object.
BrasskeepServer::AccountData& FakeAccount() {
    static BrasskeepServer::AccountData account = [] {
        const std::vector<std::uint8_t> bytes = PackagedBytes(std::string(Utils::FAKE_ACCOUNT_RESOURCE));
        BrasskeepServer::BinaryReader reader(bytes);
        return BrasskeepServer::AccountData(reader);
    }();
    return account;
}

}  // namespace

namespace {

class FixedRandom final : public BrasskeepServer::RandomGenerator {
  public:
    // The distribution includes both ends, hence the minus one: Next(0, 6) yields 0 to 5. The
    // range must hold at least one value.
    int Next(int minInclusive, int maxExclusive) override {
        return std::uniform_int_distribution<int>(minInclusive, maxExclusive - 1)(engine_);
    }
    double NextDouble() override { return std::uniform_real_distribution<double>(0.0, 1.0)(engine_); }

  private:
    std::mt19937 engine_{20261227};
};

}  // namespace

// Each scope installs a new generator starting from the seed, so the sequence restarts instead of
// continuing from an earlier scope. Nested scopes must end in reverse order to put the right
// generator back.
ScopedFixedRandom::ScopedFixedRandom()
    : previous_(BrasskeepServer::GameUtils::SetRandomGenerator(std::make_unique<FixedRandom>())) {}

ScopedFixedRandom::~ScopedFixedRandom() {
    BrasskeepServer::GameUtils::SetRandomGenerator(std::move(previous_));
}

std::unique_ptr<BrasskeepServer::ServerGameLogic> TutorialBattle() {
    using namespace BrasskeepServer;
    UsePackagedTables();
    // The static's initializer installs the factory once per process, on the first battle.
    static const bool factoryInstalled = [] {
        ServerGameLogic::SetQuestScriptFactory(BattleQuestManager::Factory());
        return true;
    }();
    (void)factoryInstalled;
    const GameData::MissionsDB::Record mission = GameData::MissionsDB::GetShared(TUTORIAL_MISSION);
    if (mission->sceneName != PACKAGED_SCENE) {
        throw std::runtime_error("The packaged tutorial mission is not on " + std::string(PACKAGED_SCENE));
    }
    auto driver = std::make_unique<ServerGameLogic>(mission, false);
    // The human is registered first, then the computer, and registration ends only after both.
    for (const bool isHuman : {true, false}) {
        driver->RegisterUser(std::make_unique<SilentUser>(&FakeAccount(), !isHuman), isHuman);
    }
    driver->EndRegistration();
    return driver;
}

namespace {

// The current unit tries each of its slots, to use and to move, on its own cell and on the first
// unit of another team; the rules refuse what does not fit and carry out the rest.
void PlayCards(BrasskeepServer::ServerGameLogic& driver) {
    const BrasskeepServer::ServerUnit* current = driver.GetCurrentUnit();
    if (current == nullptr || current->GetCell() == nullptr) {
        return;
    }
    // The id is copied because a request may remove the unit; from the first request on, the unit
    // is looked up again through the driver.
    const std::int32_t unitId = current->id;
    // At most two cells, fixed before the first request and not updated when units move. With both
    // present, each slot makes up to four requests: two actions on two cells.
    std::vector<std::pair<int, int>> targets{{current->GetCell()->i, current->GetCell()->j}};
    for (const BrasskeepServer::ServerUnit* other : driver.GetLevel()->GetUnits()) {
        if (other->team != current->team && other->GetCell() != nullptr) {
            targets.emplace_back(other->GetCell()->i, other->GetCell()->j);
            break;
        }
    }
    for (int slot = 0; slot < BrasskeepServer::ServerUnit::EQUIPMENT_SIZE; ++slot) {
        for (const std::uint8_t action :
             {BrasskeepServer::UseCardRequest::ACTION_USE, BrasskeepServer::UseCardRequest::ACTION_MOVE}) {
            for (const auto& [i, j] : targets) {
                // The unit may have died or lost its turn to an earlier use.
                if (driver.GetCurrentUnit() == nullptr || driver.GetCurrentUnit()->id != unitId) {
                    return;
                }
                BrasskeepServer::UseCardRequest request;
                request.action = action;
                request.unitId = unitId;
                request.cardIndex = slot;
                request.targetCellI = i;
                request.targetCellJ = j;
                request.Execute(driver);
            }
        }
    }
}

}  // namespace

void PlayOn(BrasskeepServer::ServerGameLogic& driver) {
    constexpr int turns = 3;
    driver.Start();
    // The turn is ended even when PlayCards returns early, so a missing or dead unit does not stop
    // the remaining turns.
    for (int turn = 0; turn < turns; ++turn) {
        PlayCards(driver);
        BrasskeepServer::EndTurnRequest request;
        request.Execute(driver);
    }
}

}  // namespace BrasskeepFuzz
