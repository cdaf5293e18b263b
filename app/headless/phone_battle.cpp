#include "app/headless/phone_battle.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "app/headless/phone_client.h"
#include "battle/driver/game_logic.h"
#include "foundation/files/local_files.h"
#include "foundation/files/storage_paths.h"
#include "foundation/gamedata/campaign/missions_db.h"
#include "platform/core/engine.h"
#include "presentation/level/level_scene_components.h"
#include "presentation/level/level_scene_setup.h"
#include "protocol/users/local_user.h"
#include "rules/level/level_data.h"
#include "server/saved_game.h"
#include "server/server_game_logic.h"
#include "services/link/server_request.h"

namespace BrasskeepApp {

using namespace BrasskeepServer;
using BrasskeepClient::GameLogic;

namespace {

// The facade's process-wide session and seams, set for one battle and put back after it.
class FacadeScope {
  public:
    FacadeScope(const HeadlessSetup& setup, const GameData::MissionsDB::Record& mission) {
        ServerRequest::ResetForTests();
        hooks_ = std::make_unique<ServerRequest::Hooks>();
        ServerRequest::offlineBuild = true;
        ServerRequest::isOfflinePlay = true;
        ServerRequest::missionData = mission;
        ServerRequest::account = std::make_unique<AccountData>(setup.Account());
    }
    ~FacadeScope() {
        ServerRequest::ResetForTests();
        hooks_.reset();
    }
    FacadeScope(const FacadeScope&) = delete;
    FacadeScope& operator=(const FacadeScope&) = delete;

    void Advance() { clock_.Advance(FRAME_SECONDS); }

  private:
    FacadeClockScope clock_;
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

// Between the local users and the driver: the battle's hearing takes each event, whose delivery
// then goes on as the facade's own lookup would send it.
class EventTee final : public IServerEventReceiver {
  public:
    explicit EventTee(EventHearing& hearing) : hearing_(hearing) {
        previous_ = LocalUser::SetBattleDriverLookup([this]() -> IServerEventReceiver* { return this; });
    }
    ~EventTee() override { LocalUser::SetBattleDriverLookup(std::move(previous_)); }
    EventTee(const EventTee&) = delete;
    EventTee& operator=(const EventTee&) = delete;

    void OnServerEvent(const std::shared_ptr<AbstractEvent>& e) override {
        if (ServerRequest::GetPhotonListener() == nullptr) {
            return;  // the local battle's first events come while the driver is still being created
        }
        hearing_.Deliver(e, [&e] { ServerRequest::GetPhotonListener()->OnServerEvent(e); });
    }

  private:
    EventHearing& hearing_;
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
    EventHearing hearing(options);
    EventTee tee(hearing);
    BrasskeepClient::RegisterLevelSceneTypes(engine);
    engine.scenes().RegisterSceneFile(mission->sceneName, "Scenes/" + mission->sceneName + ".json");
    engine.scenes().LoadScene(mission->sceneName);
    // A battle left unfinished by the one before must not be resumed by this one (asked first: the
    // facade logs a missing one as an error).
    if (Utils::OpenPersistentFileInput(mission->sceneName + std::string(SavedGame::FILE_SUFFIX)) != nullptr) {
        ServerRequest::DeleteSavedGame();
    }
    engine.time().SetTimeScale(options.fast ? INSTANT_SPEED : TOP_SPEED);
    // The client's work, the local server's inside it apart (it lifts the guard).
    GameLogic* created = nullptr;
    RunOnClientSide(options, [&engine, &created] { created = &BrasskeepClient::AddBattleDriver(engine); });
    GameLogic& driver = *created;
    if (driver.FindLevel() == nullptr) {
        throw std::runtime_error("The level scene " + mission->sceneName + " built no battle");
    }

    return PlayFrames(driver, *mission, options, hearing,
                      PhoneFrames{
                          .step =
                              [&] {
                                  facade.Advance();
                                  RunOnClientSide(options, [&engine] { engine.Step(FRAME_SECONDS); });
                              },
                          .delivered = [] { return ServerRequest::LocalQueueSize() == 0; },
                          .level = []() -> const LevelData* {
                              const ServerGameLogic* local = ServerRequest::GetLocalGame();
                              return local != nullptr ? local->GetLevel() : nullptr;
                          },
                          .rival = std::nullopt,
                      });
}

}  // namespace BrasskeepApp
