#include "app/headless/headless_battle.h"

#include <malloc.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <typeinfo>
#include <utility>
#include <vector>

#include "account/account_storage.h"
#include "app/headless/battle_printer.h"
#include "app/headless/online_link.h"
#include "app/headless/phone_battle.h"
#include "app/headless/varied_player.h"
#include "battle/ai/brain.h"
#include "foundation/core/game_utils.h"
#include "foundation/core/log.h"
#include "foundation/core/seeded_random.h"
#include "foundation/files/local_files.h"
#include "foundation/files/storage_paths.h"
#include "foundation/gamedata/battle/cards_db.h"
#include "foundation/gamedata/battle/units_db.h"
#include "foundation/gamedata/campaign/missions_db.h"
#include "foundation/gamedata/loader/game_data_manager.h"
#include "foundation/io/binary_reader.h"
#include "platform/settings/settings_store.h"
#include "platform/ui/localization_table.h"
#include "protocol/requests/battle_requests.h"
#include "quests/quest_event_manager.h"
#include "rules/level/level_data.h"
#include "server/battle_quest_manager.h"
#include "server/server_game_logic.h"

namespace BrasskeepApp {

using namespace BrasskeepServer;

namespace {

// A scratch directory of the set-up's own, removed with everything in it.
class ScratchDirectory {
  public:
    ScratchDirectory() : path_(MakeScratchDirectory("brasskeep-play")) {}
    ~ScratchDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::filesystem::path& Path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// A process-wide setting replaced for as long as the step lives; the one it replaced is put back
// when it goes.
template <typename T, T (*Set)(T)>
class Replaced {
  public:
    explicit Replaced(T value) : previous_(Set(std::move(value))) {}
    ~Replaced() { Set(std::move(previous_)); }
    Replaced(const Replaced&) = delete;
    Replaced& operator=(const Replaced&) = delete;

  private:
    T previous_;
};

using PathOverride = std::optional<std::filesystem::path>;
using GameData::GameDataManager;

// The loader, its last load forgotten so that the tables load again from the pinned folder, looks
// at the set-up's settings store and text table; it gets back what it looked at before.
class LoaderServices {
  public:
    LoaderServices(Platform::SettingsStore& settings, Platform::LocalizationTable& table)
        : settings_(GameDataManager::SetSettingsStore(nullptr)),
          table_(GameDataManager::SetLocalizationTable(nullptr)) {
        GameDataManager::Reset();
        GameDataManager::SetSettingsStore(&settings);
        GameDataManager::SetLocalizationTable(&table);
    }
    ~LoaderServices() {
        GameDataManager::SetSettingsStore(settings_);
        GameDataManager::SetLocalizationTable(table_);
    }
    LoaderServices(const LoaderServices&) = delete;
    LoaderServices& operator=(const LoaderServices&) = delete;

  private:
    Platform::SettingsStore* settings_;
    Platform::LocalizationTable* table_;
};

}  // namespace

// One member per step, in order: a set-up that fails half way destroys the steps it took, which
// puts back what they changed, and the set-up's end does the same for all of them.
struct HeadlessSetup::Steps {
    // The load, once every step below is in place.
    Steps() {
        // The loader only logs a failed load and keeps what it could not replace: emptied first, a
        // table left over from an earlier set-up cannot pass for one loaded from this folder.
        for (GameData::IDatabase* table : GameDataManager::LoadOrder()) {
            table->Clear();
        }
        GameDataManager::CheckDataIsLoaded();
        if (GameData::CardsDB::Count() == 0 || GameData::UnitsDB::Count() == 0) {
            throw std::runtime_error("The packaged tables did not load; is BRASSKEEP_PACKAGED_DIR right?");
        }
    }

    ScratchDirectory scratch;
    // Found once: every battle reads its level and quest files from there.
    Replaced<PathOverride, &StoragePaths::SetPackagedPath> packaged{StoragePaths::PackagedPath()};
    // Nothing the battles write reaches the user's own folder.
    Replaced<PathOverride, &StoragePaths::SetPersistentDataPath> persistent{scratch.Path() / "data"};
    Platform::SettingsStore settings{scratch.Path()};
    Platform::LocalizationTable table;
    LoaderServices loader{settings, table};
    // Where an engine opens its own: in the persistent folder.
    Platform::SettingsStore clientSettings{scratch.Path() / "data"};
};

HeadlessSetup::HeadlessSetup() : steps_(std::make_unique<Steps>()), account_(Utils::LoadAccount(true)) {
    if (account_ == nullptr) {
        throw std::runtime_error("The packaged account is missing");
    }
}

HeadlessSetup::~HeadlessSetup() = default;

Platform::SettingsStore& HeadlessSetup::ClientSettings() const {
    return steps_->clientSettings;
}

void KeepFreedMemoryForTheNextBattle() {
#if defined(__GLIBC__)
    constexpr int kMegabyte = 1 << 20;
    ::mallopt(M_MMAP_THRESHOLD, 64 * kMegabyte);
    ::mallopt(M_TRIM_THRESHOLD, 256 * kMegabyte);
    ::mallopt(M_TOP_PAD, 64 * kMegabyte);
#endif
}

void RequireMission(std::int32_t missionId) {
    if (!GameData::MissionsDB::Contains(missionId)) {
        throw std::runtime_error("Unknown mission " + std::to_string(missionId));
    }
}

void PrintBattleEnd(std::ostream& out, BattlePrinter& printer, const BattleOutcome& outcome,
                    std::int32_t roundLimit) {
    if (outcome.ended) {
        printer.PrintEnd(outcome.winnerTeam);
    }
    if (outcome.roundLimitReached) {
        out << "The battle did not end within " << roundLimit << " rounds\n";
    }
    if (outcome.reward) {
        out << "Reward: " << outcome.reward->ToString() << '\n';
    } else if (outcome.ended) {
        out << "Reward: none\n";
    }
}

BattleOutcome PlayBattle(const HeadlessSetup& setup, const BattleOptions& options) {
    if (options.online != nullptr) {
        return options.online->Play(options);
    }
    return PlayPhoneBattle(setup, options);
}

std::filesystem::path MakeScratchDirectory(std::string_view prefix) {
    // In memory unless TMPDIR says otherwise: the folder is thrown away, and the client saves its
    // account atomically (synced to disk) twice a battle, which on a disk is most of a battle's time.
    std::error_code error;
    const bool inMemory = std::getenv("TMPDIR") == nullptr &&
                          std::filesystem::is_directory("/dev/shm", error) &&
                          ::access("/dev/shm", W_OK | X_OK) == 0;
    const std::filesystem::path parent =
        inMemory ? std::filesystem::path("/dev/shm") : std::filesystem::temp_directory_path();
    std::string pattern = (parent / (std::string(prefix) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("Cannot create a scratch directory from " + pattern);
    }
    return pattern;
}

BattleOutcome PlayBattleOfRun(const HeadlessSetup& setup, const BattleOptions& options) {
    try {
        return PlayBattle(setup, options);
    } catch (const BattleCheckFailure&) {
        throw;
    } catch (const std::exception& e) {
        Log::Error("The battle on seed " + std::to_string(options.seed) + " stopped", &e);
        BattleOutcome stopped;
        stopped.stoppedByError = true;
        return stopped;
    }
}

}  // namespace BrasskeepApp
