// The battle driver online: the packaged tutorial scene played through GameLogic against both test
// servers on 127.0.0.1, pumped between the client's frames, with the client's real connection
// flow (on a connection scene built from its scene form), request facade and networking client
// between them.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "battle/ai/brain.h"
#include "battle/driver/game_logic.h"
#include "battle/logic/logic_processor.h"
#include "battle/views/i_unit.h"
#include "foundation/core/game_utils.h"
#include "platform/core/data_paths.h"
#include "platform/core/engine.h"
#include "platform/scene/scene_format.h"
#include "presentation/level/level_scene_components.h"
#include "presentation/level/level_scene_setup.h"
#include "protocol/requests/battle_requests.h"
#include "rules/level/level_compare.h"
#include "server/server_game_logic.h"
#include "servers/account_store.h"
#include "servers/faulty_link.h"
#include "services/connection/connection_logic.h"
#include "services/connection/device_id.h"
#include "tests/battle/driver/driver_fixture.h"
#include "tests/servers/servers_fixture.h"

namespace BrasskeepClient {
namespace {

using namespace BrasskeepServer;
using namespace std::chrono_literals;

constexpr const char* kTutorialScene = "foundry_gate";
constexpr std::int32_t kTutorialMission = 1;
constexpr float kFrame = 0.05f;
constexpr auto& kIgnored = BrasskeepTest::kCopyIgnores;
using BrasskeepTest::SeededBattle;
// The connection scene in its scene form: the flow on a root object of its own.
constexpr const char* kConnectionScene =
    R"({"objects": [{"name": "Connection", "components": [{"type": "ConnectionLogic"}]}]})";

// How a battle ended, as the server and the client each have it.
struct Outcome {
    std::int32_t clientWinner = -1;
    std::int32_t serverWinner = -1;
    std::int32_t round = 0;
    int rewardsGranted = 0;
    int syncsChecked = 0;
    std::optional<AccountData> serverAccount;
    std::optional<AccountData> clientAccount;
};

class OnlineBattleTest : public BrasskeepTest::ServersTest {
  protected:
    void SetUp() override {
        ServersTest::SetUp();
        loadedScenes_.clear();
        photonScenes_.clear();
        player_ = {};
        inFlight_ = 0;
        syncAtAction_ = 0;
        engine_.reset();  // one engine at a time: the level scene needs the packaged one
        engine_ = std::make_unique<Platform::Engine>(Platform::EngineConfig{
            .packagedDir = Platform::DefaultPackagedDirectory(), .dataDir = data_.Path(), .screen = {}});
        RegisterLevelSceneTypes(*engine_);
        RegisterConnectionSceneTypes(engine_->componentTypes());
        engine_->scenes().RegisterSceneFile(kTutorialScene,
                                            std::string("Scenes/") + kTutorialScene + ".json");
        engine_->scenes().RegisterScene(
            std::string(ConnectionLogic::SCENE_NAME), [this](Platform::Scene& scene) {
                Platform::SceneFormat::BuildScene(
                    *engine_, scene, Platform::SceneFormat::Parse(kConnectionScene, "ConnectionScene"),
                    "ConnectionScene");
            });
        ServerRequest::SetSceneHooks(LevelSceneHooks(
            *engine_, [this](const std::string& scene) { loadedScenes_.push_back(scene); },
            [this] { loadedScenes_.push_back("<connection>"); }));
        ConnectionLogic::ResetForTests();
        ConnectionLogic::serverConnectionAdress = servers_->LoginAddress();
        // The engine's clock runs far ahead of the real one here: the answers' own timeout is not
        // what these tests look at.
        ConnectionLogic::answerTimeout = 1.0e6f;
    }

    void TearDown() override {
        engine_.reset();
        GameLogic::savedGame.reset();
        ConnectionLogic::ResetForTests();
        ServersTest::TearDown();
    }

    // One step of the servers, one engine frame (the flow's link step, then the driver's), a
    // short sleep for the client's network thread.
    void EngineFrame() {
        servers_->Service();
        frameSeconds_ = kFrame;
        engine_->Step(kFrame);
        std::this_thread::sleep_for(1ms);
    }
    template <class Done>
    bool Until(Done done, std::chrono::seconds limit = 10s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            EngineFrame();
            if (done()) {
                return true;
            }
        }
        return false;
    }

    // The install's login, known to the servers beforehand with a seasoned hero: the computer
    // player wins the tutorial with it.
    void PrepareTheAccount() {
        login_ = DeviceId::OfThisInstall(engine_->settings());
        std::unique_ptr<AccountData> account = PackagedAccount();
        account->level = 30;
        Servers::AccountStore(serverDir_.Path()).Save(login_, *account);
    }

    // The connection scene and its login button: the flow of the scene (a kept one from an
    // earlier visit ends within the frame).
    void LogInFromTheConnectionScene() {
        engine_->scenes().LoadScene(std::string(ConnectionLogic::SCENE_NAME));
        EngineFrame();
        const std::vector<ConnectionLogic*> flows = engine_->FindObjectsOfType<ConnectionLogic>();
        ASSERT_EQ(flows.size(), 1u) << "the scene form names the flow";
        flow_ = flows.front();
        flow_->OnReloginClick();
    }
    void ReachTheLobby() {
        PrepareTheAccount();
        LogInFromTheConnectionScene();
        ASSERT_TRUE(Until([&] { return !loadedScenes_.empty() && loadedScenes_.back() == "Lobby"; }));
        ASSERT_EQ(ConnectionLogic::DeviceIdInUse(), login_);
    }

    // The campaign start; the server's game-ready event names the tutorial's scene.
    void StartTheMission() {
        const AccountData& account = *ServerRequest::account;
        ServerRequest::StartGame(kTutorialMission, account.selectedMates, account.selectedArmor, false, {});
        ASSERT_TRUE(Until([&] { return !photonScenes_.empty(); }));
        ASSERT_EQ(photonScenes_.back(), kTutorialScene);
        ASSERT_NE(Battle(), nullptr);
    }

    GameLogic& LoadTheLevel() {
        engine_->scenes().LoadScene(kTutorialScene);
        return AddBattleDriver(*engine_);
    }

    ServerGameLogic* Battle() const { return servers_->Game()->BattleOf(login_); }

    // The player's side, as its controls would play it: the brain chooses each action of an own
    // unit once the driver offers it, the last action's answer has come and its sync is answered.
    void PlayerStep(GameLogic& driver, Brain& brain) {
        IUnit* current = driver.GetCurrentUnit();
        if (current == nullptr || !driver.IsOurTeam(current->GetTeam()) || driver.IsWaitingForTurn() ||
            driver.IsWaitingEndTurnResponse() || driver.IsGameFinished() || driver.IsMissionStarting() ||
            driver.GetLogicProcessor()->IsWorking() || inFlight_ > 0 ||
            driver.SyncResponsesHandled() <= syncAtAction_) {
            return;
        }
        syncAtAction_ = driver.SyncResponsesHandled();
        std::unique_ptr<UseCardRequest> request = player_.Next(driver, brain);
        if (request == nullptr) {
            return;
        }
        ++inFlight_;
        request->unitTurnIndex = ServerRequest::unitTurnIndex;
        ServerRequest::Execute(std::move(request), [this](const AbstractResponse&) { --inFlight_; });
    }

    // Plays on until the driver has finished; the copy is compared with the server's level after
    // every sync answer. `midBattle` runs once, on the first computer turn after the second sync.
    Outcome PlayToTheEnd(GameLogic& driver, const std::function<void()>& midBattle = {}) {
        Brain player(driver.GetLevel(), *driver.GetRangeModels());
        player.SetCheckRulesTargeting(true);
        Outcome outcome;
        bool interrupted = false;
        const auto deadline = std::chrono::steady_clock::now() + 90s;
        while (!driver.IsGameFinished() && std::chrono::steady_clock::now() < deadline) {
            PlayerStep(driver, player);
            EngineFrame();
            if (driver.SyncResponsesHandled() != outcome.syncsChecked) {
                outcome.syncsChecked = driver.SyncResponsesHandled();
                const ServerGameLogic* battle = Battle();
                EXPECT_NE(battle, nullptr);
                if (battle == nullptr) {
                    return outcome;
                }
                const std::optional<std::string> difference =
                    LevelDifference(*battle->GetLevel(), driver.GetLevel(), kIgnored);
                EXPECT_FALSE(difference.has_value())
                    << "after sync " << outcome.syncsChecked << ": " << *difference;
                if (difference.has_value()) {
                    return outcome;
                }
            }
            if (midBattle && !interrupted && outcome.syncsChecked >= 2 && driver.IsAiTurn()) {
                interrupted = true;
                midBattle();
            }
        }
        EXPECT_TRUE(driver.IsGameFinished()) << "round " << driver.GetLevel().GetCurrentTurn();
        EXPECT_TRUE(!midBattle || interrupted);
        // The mission-completed event reaches the client after the server has granted it.
        Until([&] { return driver.RewardsGranted() > 0; }, 5s);
        for (int i = 0; i < 20; ++i) {
            EngineFrame();  // nothing more is on its way
        }
        outcome.clientWinner = driver.GetWinnerTeam();
        outcome.round = driver.GetLevel().GetCurrentTurn();
        outcome.rewardsGranted = driver.RewardsGranted();
        if (const ServerGameLogic* battle = Battle()) {
            outcome.serverWinner = battle->GetWinnerTeam();
        }
        outcome.serverAccount = servers_->Game()->AccountOf(login_);
        outcome.clientAccount = *ServerRequest::account;
        return outcome;
    }

    ConnectionLogic* flow_ = nullptr;
    std::string login_;
    BrasskeepTest::BrainPlayer player_;
    int inFlight_ = 0;
    int syncAtAction_ = 0;
};

TEST_F(OnlineBattleTest, TheTutorialPlaysAgainstTheGameServerToItsEndWithTheRewardOnTheServersAccountOnce) {
    SeededBattle seeded(3);
    ReachTheLobby();
    StartTheMission();
    const std::optional<AccountData> before = servers_->Game()->AccountOf(login_);
    ASSERT_TRUE(before.has_value());
    GameLogic& driver = LoadTheLevel();
    ASSERT_NE(driver.FindLevel(), nullptr);
    EXPECT_FALSE(driver.IsGameFromSave());

    const Outcome outcome = PlayToTheEnd(driver);
    EXPECT_GT(outcome.syncsChecked, 0);
    EXPECT_EQ(outcome.clientWinner, 0);
    EXPECT_EQ(outcome.serverWinner, 0);
    EXPECT_EQ(outcome.rewardsGranted, 1);
    ASSERT_TRUE(outcome.serverAccount.has_value());
    EXPECT_FALSE(*outcome.serverAccount == *before) << "the server's account earned the reward";
    EXPECT_EQ(outcome.serverAccount->cash, outcome.clientAccount->cash)
        << "the server granted what the client was told, once";
    EXPECT_EQ(outcome.serverAccount->heroExperience, outcome.clientAccount->heroExperience);
    EXPECT_EQ(outcome.serverAccount->savedMissionId, 0) << "the battle is over on the server";
    EXPECT_EQ(ConnectionLogic::HeldEvents(), 0u);
}

TEST_F(OnlineBattleTest, EventsThatArriveBeforeTheDriverExistsReachItOnceItIsThere) {
    SeededBattle seeded(3);
    ReachTheLobby();
    StartTheMission();
    // Ready before the level scene is there: the battle starts, and its first turn (with the
    // events it triggered) waits in the flow.
    ServerRequest::SendGameReady();
    ASSERT_TRUE(Until([&] {
        const std::vector<std::shared_ptr<AbstractEvent>> held = ConnectionLogic::HeldEventList();
        return !held.empty() && held.back()->id == EventId::UnitTurn;
    }));

    GameLogic& driver = LoadTheLevel();
    EngineFrame();
    EXPECT_EQ(ConnectionLogic::GetBattleListener(), &driver);
    ASSERT_TRUE(Until([&] { return ConnectionLogic::HeldEvents() == 0 && driver.IsMissionStarted(); }));
    // Taken as they came: the copy went through the server's spawns and first turn as the server
    // did, and plays the battle on with it.
    ASSERT_NE(driver.GetCurrentUnit(), nullptr);
    ASSERT_NE(Battle()->GetCurrentUnit(), nullptr);
    EXPECT_EQ(driver.GetCurrentUnit()->GetId(), Battle()->GetCurrentUnit()->id);
    const Outcome outcome = PlayToTheEnd(driver);
    EXPECT_GT(outcome.syncsChecked, 0);
    EXPECT_EQ(outcome.clientWinner, outcome.serverWinner);
    EXPECT_EQ(outcome.rewardsGranted, 1);

    // Its teardown leaves the flow without a listener: later events wait for the next driver.
    engine_->DestroyImmediate(*engine_->Find("GameLogic"));
    EXPECT_EQ(ConnectionLogic::GetBattleListener(), nullptr);
}

TEST_F(OnlineBattleTest, AResumedMissionRestoresTheServersBattleFromTheReconnectAnswer) {
    SeededBattle seeded(3);
    ReachTheLobby();
    StartTheMission();
    GameLogic& first = LoadTheLevel();
    ASSERT_TRUE(Until([&] { return first.SyncResponsesHandled() > 0; }));
    engine_->DestroyImmediate(*engine_->Find("GameLogic"));
    ASSERT_EQ(ConnectionLogic::GetBattleListener(), nullptr);

    // The next start of the game: the authorization brings the battle under way, the reconnect
    // answer its saved game, and the mission's scene is loaded for it.
    ServerRequest::Disconnect();
    ASSERT_TRUE(
        Until([&] { return ServerRequest::GetConnectionState() == PhotonClientState::Disconnected; }));
    loadedScenes_.clear();
    LogInFromTheConnectionScene();
    ASSERT_TRUE(Until([&] { return !loadedScenes_.empty(); }));
    ASSERT_EQ(loadedScenes_.back(), kTutorialScene);
    ASSERT_FALSE(ConnectionLogic::savedGame.empty());

    GameLogic& driver = LoadTheLevel();
    EXPECT_TRUE(driver.IsGameFromSave());
    EXPECT_TRUE(ConnectionLogic::savedGame.empty()) << "taken by the driver";
    const std::optional<std::string> difference =
        LevelDifference(*Battle()->GetLevel(), driver.GetLevel(), kIgnored);
    EXPECT_FALSE(difference.has_value()) << *difference;
    EngineFrame();
    EXPECT_FALSE(driver.IsInErrorState());
    for (const ServerUnit* unit : Battle()->GetLevel()->GetUnits()) {
        EXPECT_NE(driver.FindUnit(unit->id), nullptr) << unit->id;
    }
    ASSERT_NE(driver.GetCurrentUnit(), nullptr);
    EXPECT_EQ(driver.GetCurrentUnit()->GetId(), Battle()->GetCurrentUnit()->id);

    const Outcome outcome = PlayToTheEnd(driver);
    EXPECT_EQ(outcome.clientWinner, 0);
    EXPECT_EQ(outcome.serverWinner, 0);
    EXPECT_EQ(outcome.rewardsGranted, 1);
    EXPECT_EQ(outcome.serverAccount->cash, outcome.clientAccount->cash);
}

TEST_F(OnlineBattleTest, AConnectionResetMidBattleIsRebuiltAndTheBattleEndsAsItWouldHave) {
    // The same seeded battle twice, each on a fresh start of the servers and the client:
    // undisturbed, then with every connection of the game server reset during a computer turn.
    // (The second run's account is the first's after its reward, so the two rewards are not
    // compared with each other.)
    std::vector<Outcome> outcomes;
    std::vector<std::unique_ptr<Servers::TcpFaultyLink>> links;  // each outlives its run's client
    for (const bool reset : {false, true}) {
        SCOPED_TRACE(reset ? "reset" : "undisturbed");
        if (!outcomes.empty()) {
            TearDown();
            SetUp();
        }
        links.push_back(std::make_unique<Servers::TcpFaultyLink>("127.0.0.1", servers_->Game()->Port()));
        Servers::TcpFaultyLink& link = *links.back();
        servers_->AdvertiseGameAddress(link.Address());
        SeededBattle seeded(3);
        ReachTheLobby();
        StartTheMission();
        GameLogic& driver = LoadTheLevel();
        bool broke = false;
        outcomes.push_back(PlayToTheEnd(driver, [&] {
            if (reset) {
                link.ResetAll();
                broke = Until(
                    [] { return ServerRequest::GetConnectionState() != PhotonClientState::Authorized; });
            }
        }));
        const Outcome& outcome = outcomes.back();
        EXPECT_EQ(outcome.rewardsGranted, 1);
        ASSERT_TRUE(outcome.serverAccount.has_value());
        // The server's account earned what the client was told it earned, once.
        EXPECT_EQ(outcome.serverAccount->cash, outcome.clientAccount->cash);
        EXPECT_EQ(outcome.serverAccount->heroExperience, outcome.clientAccount->heroExperience);
        if (reset) {
            EXPECT_TRUE(broke);
            EXPECT_TRUE(flow_->IsReconnecting()) << "the link was rebuilt by the flow";
            EXPECT_EQ(ServerRequest::GetConnectionState(), PhotonClientState::Authorized);
            EXPECT_EQ(GameLogic::Instance(), &driver) << "the same battle, not a resumed one";
            EXPECT_TRUE(loadedScenes_ == std::vector<std::string>{"Lobby"}) << "no scene was left";
        }
    }
    ASSERT_EQ(outcomes.size(), 2u);
    const Outcome& calm = outcomes[0];
    const Outcome& broken = outcomes[1];
    EXPECT_EQ(broken.clientWinner, calm.clientWinner);
    EXPECT_EQ(broken.serverWinner, calm.serverWinner);
    EXPECT_EQ(broken.round, calm.round);
}

}  // namespace
}  // namespace BrasskeepClient
