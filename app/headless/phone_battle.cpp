#include "app/headless/phone_battle.h"

#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "app/headless/battle_printer.h"
#include "app/headless/phone_client.h"
#include "battle/driver/game_logic.h"
#include "battle/logic/logic_processor.h"
#include "foundation/core/game_utils.h"
#include "foundation/core/log.h"
#include "foundation/core/seeded_random.h"
#include "foundation/files/local_files.h"
#include "foundation/files/storage_paths.h"
#include "foundation/gamedata/campaign/missions_db.h"
#include "platform/core/engine.h"
#include "presentation/level/level_scene_components.h"
#include "presentation/level/level_scene_setup.h"
#include "protocol/events/lobby_events.h"
#include "protocol/users/local_user.h"
#include "rules/level/level_data.h"
#include "server/saved_game.h"
#include "services/link/server_request.h"

namespace BrasskeepApp {

using namespace BrasskeepServer;
using BrasskeepClient::GameLogic;

namespace {

// The top of the player's speed control.
constexpr float kTopSpeed = 2.0f;
// The fast path's scale: a frame of it outlasts every animation, wait and camera move, so each is
// over by the next frame; a walk still enters one cell a frame, in order, as the move logic does.
constexpr float kInstantSpeed = 2000.0f;
// A battle whose frames stop moving it on is cut off rather than stepped for ever.
constexpr long long kFramesPerRound = 20'000;

// The facade's process-wide session and seams, set for one battle and put back after it.
class FacadeScope {
  public:
    FacadeScope(const HeadlessSetup& setup, const GameData::MissionsDB::Record& mission) {
        ServerRequest::ResetForTests();
        clock_ = ServerRequest::SetMonotonicClock([this] { return static_cast<std::int64_t>(elapsedMs_); });
        frame_ = ServerRequest::SetFrameTimeSource([] { return FRAME_SECONDS; });
        hooks_ = std::make_unique<ServerRequest::Hooks>();
        ServerRequest::offlineBuild = true;
        ServerRequest::isOfflinePlay = true;
        ServerRequest::missionData = mission;
        ServerRequest::account = std::make_unique<AccountData>(setup.Account());
    }
    ~FacadeScope() {
        ServerRequest::ResetForTests();
        hooks_.reset();
        ServerRequest::SetFrameTimeSource(std::move(frame_));
        ServerRequest::SetMonotonicClock(std::move(clock_));
    }
    FacadeScope(const FacadeScope&) = delete;
    FacadeScope& operator=(const FacadeScope&) = delete;

    void Advance() { elapsedMs_ += FRAME_SECONDS * 1000.0; }

  private:
    double elapsedMs_ = 0.0;
    ServerRequest::MonotonicClock clock_;
    ServerRequest::FrameTimeSource frame_;
    std::unique_ptr<ServerRequest::Hooks> hooks_;
};

// The facade's hooks onto the level scenes of the battle's engine; the scene changes the battle
// asks for (back to the lobby, say) are not followed: the battle ends with its scene.
class ScenesScope {
  public:
    explicit ScenesScope(Platform::Engine& engine)
        : previous_(ServerRequest::SetSceneHooks(BrasskeepClient::LevelSceneHooks(
              engine, [](const std::string&) {}, [] {}))) {}
    ~ScenesScope() { ServerRequest::SetSceneHooks(std::move(previous_)); }
    ScenesScope(const ScenesScope&) = delete;
    ScenesScope& operator=(const ScenesScope&) = delete;

  private:
    SceneHooks previous_;
};

// The battle's seeded sequence, the generator it replaced put back after it.
class SeededScope {
  public:
    explicit SeededScope(std::uint64_t seed)
        : previous_(GameUtils::SetRandomGenerator(std::make_unique<SeededRandom>(seed))) {}
    ~SeededScope() { GameUtils::SetRandomGenerator(std::move(previous_)); }
    SeededScope(const SeededScope&) = delete;
    SeededScope& operator=(const SeededScope&) = delete;

  private:
    std::unique_ptr<RandomGenerator> previous_;
};

// Between the local users and the driver: the battle's checks hear each event and wrap its
// delivery, which then goes on as the facade's own lookup would send it.
class EventTee final : public IServerEventReceiver {
  public:
    explicit EventTee(const BattleOptions& options) : options_(options) {
        previous_ = LocalUser::SetBattleDriverLookup([this]() -> IServerEventReceiver* { return this; });
    }
    ~EventTee() override { LocalUser::SetBattleDriverLookup(std::move(previous_)); }
    EventTee(const EventTee&) = delete;
    EventTee& operator=(const EventTee&) = delete;

    void OnServerEvent(const std::shared_ptr<AbstractEvent>& e) override {
        if (ServerRequest::GetPhotonListener() == nullptr) {
            return;  // the local battle's first events come while the driver is still being created
        }
        if (const auto* completed = dynamic_cast<const MissionCompletedEvent*>(e.get())) {
            reward = completed->reward;
        }
        try {
            if (options_.onServerEvent) {
                options_.onServerEvent(*e);
            }
            if (onEvent) {
                onEvent(e);
            }
            const auto deliver = [&e] { ServerRequest::GetPhotonListener()->OnServerEvent(e); };
            if (options_.clientSide) {
                options_.clientSide(deliver);
            } else {
                deliver();
            }
        } catch (const BattleCheckFailure&) {
            // The local server executing the request would take it for its own failure: the
            // battle ends with it once the frame is over.
            if (!failure) {
                failure = std::current_exception();
            }
        }
    }

    std::optional<MissionCompletedEvent::Reward> reward;
    // The first check failure raised while an event was delivered.
    std::exception_ptr failure;
    // Hears each event before the driver takes it.
    std::function<void(const std::shared_ptr<AbstractEvent>&)> onEvent;

  private:
    const BattleOptions& options_;
    LocalUser::DriverLookup previous_;
};

}  // namespace

BattleOutcome PlayPhoneBattle(const HeadlessSetup& setup, const BattleOptions& options) {
    RequireMission(options.missionId);
    const GameData::MissionsDB::Record mission = GameData::MissionsDB::GetShared(options.missionId);
    const SeededScope seeded(options.seed);
    FacadeScope facade(setup, mission);
    Platform::Engine engine(Platform::EngineConfig{.packagedDir = StoragePaths::PackagedPath(),
                                                   .dataDir = StoragePaths::PersistentDataPath(),
                                                   .settings = &setup.ClientSettings(),
                                                   .screen = {}});
    const ScenesScope scenes(engine);
    EventTee tee(options);
    BrasskeepClient::RegisterLevelSceneTypes(engine);
    engine.scenes().RegisterSceneFile(mission->sceneName, "Scenes/" + mission->sceneName + ".json");
    engine.scenes().LoadScene(mission->sceneName);
    // A battle left unfinished by the one before must not be resumed by this one (asked first: the
    // facade logs a missing one as an error).
    if (Utils::OpenPersistentFileInput(mission->sceneName + std::string(SavedGame::FILE_SUFFIX)) != nullptr) {
        ServerRequest::DeleteSavedGame();
    }
    engine.time().SetTimeScale(options.fast ? kInstantSpeed : kTopSpeed);
    // The client's work, the local server's inside it apart (it lifts the guard).
    const auto clientSide = [&options](const std::function<void()>& work) {
        if (options.clientSide) {
            options.clientSide(work);
        } else {
            work();
        }
    };
    GameLogic* created = nullptr;
    clientSide([&engine, &created] { created = &BrasskeepClient::AddBattleDriver(engine); });
    GameLogic& driver = *created;
    if (driver.FindLevel() == nullptr) {
        throw std::runtime_error("The level scene " + mission->sceneName + " built no battle");
    }

    std::unique_ptr<BattlePrinter> printer;
    std::unique_ptr<PhoneTranscript> readable;
    // However the battle ends, the events after it reach no transcript.
    struct Unhear {
        EventTee& tee;
        ~Unhear() { tee.onEvent = nullptr; }
    } unhear{tee};
    if (options.transcript != nullptr) {
        *options.transcript << "Mission " << mission->id << " on " << mission->sceneName << " ("
                            << driver.GetLevel().map.cellNumI << "x" << driver.GetLevel().map.cellNumJ
                            << "), seed " << options.seed << '\n';
        printer = std::make_unique<BattlePrinter>(*options.transcript, driver.GetLevel());
        readable = std::make_unique<PhoneTranscript>(*printer, driver);
        tee.onEvent = [&readable](const std::shared_ptr<AbstractEvent>& e) { readable->Heard(e); };
    }
    PhonePlayer player(driver, options.variedPlayer);
    BattleOutcome outcome;
    int checkedSyncs = 0;
    const long long frameLimit = kFramesPerRound * (options.roundLimit + 1);
    while (!driver.IsGameFinished() && !driver.IsInErrorState()) {
        if (driver.GetLevel().GetCurrentTurn() > options.roundLimit) {
            outcome.roundLimitReached = true;
            break;
        }
        if (outcome.frames >= frameLimit) {
            throw std::runtime_error("The battle made no progress for " + std::to_string(outcome.frames) +
                                     " frames in round " +
                                     std::to_string(driver.GetLevel().GetCurrentTurn()));
        }
        player.Step(outcome);
        facade.Advance();
        clientSide([&engine] { engine.Step(FRAME_SECONDS); });
        if (tee.failure) {
            std::rethrow_exception(tee.failure);
        }
        ++outcome.frames;
        if (readable != nullptr) {
            readable->Step();
        }
        if (options.onFrame) {
            options.onFrame();
        }
        // After a sync answer, once everything the server did has been played on the copy: the
        // queue may hold a later request whose events the copy has yet to play, and a death card
        // waits for its unit's death animation.
        const BrasskeepClient::LogicProcessor& processor = *driver.GetLogicProcessor();
        const bool settled = ServerRequest::LocalQueueSize() == 0 && driver.HeldEventsCount() == 0 &&
                             !processor.IsWorking() && !processor.HasPendingDeathCards();
        if (driver.SyncResponsesHandled() != checkedSyncs && settled) {
            checkedSyncs = driver.SyncResponsesHandled();
            if (options.onMoment && ServerRequest::GetLocalGame() != nullptr) {
                options.onMoment(BattleMoment{*ServerRequest::GetLocalGame()->GetLevel(), driver.GetLevel(),
                                              driver.GetLevel().GetCurrentTurn(), "sync"});
            }
        }
    }
    outcome.ended = driver.IsMissionEnded() && driver.IsGameFinished();
    outcome.stoppedByError = driver.IsInErrorState();
    outcome.winnerTeam = driver.GetWinnerTeam();
    outcome.rounds = driver.GetLevel().GetCurrentTurn();
    outcome.reward = tee.reward;
    if (options.transcript != nullptr) {
        std::ostream& out = *options.transcript;
        PrintBattleEnd(out, *printer, outcome, options.roundLimit);
        out << "Frames: " << outcome.frames << '\n';
    }
    return outcome;
}

}  // namespace BrasskeepApp
