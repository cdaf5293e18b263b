// The start-up road played frame by frame from the bootstrap scene's file: through the launch
// scene and the loading scene to the lobby offline, and on to the connection scene online, where
// the connection flow finds no server; the loading scene's settle wait; the refusal of a scene
// that is not in the build.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/scenes/scene_loader.h"
#include "app/scenes/startup.h"
#include "app/shell/application_wrapper.h"
#include "app/shell/hardware_buttons.h"
#include "platform/core/engine.h"
#include "services/connection/connection_logic.h"
#include "services/link/server_request.h"
#include "tests/support/capture_log.h"
#include "tests/support/scoped_data_dir.h"

namespace {

using namespace BrasskeepApp;
using BrasskeepServer::ConnectionDialog;
using BrasskeepServer::ConnectionLogic;
using BrasskeepServer::PhotonClientState;
using BrasskeepServer::ServerRequest;
using Road = std::vector<std::string>;

// A networking client with no server behind it: every connection fails, reported on the client's
// next update as the real one reports it.
class NoServerClient final : public BrasskeepServer::INetworkClient {
  public:
    // The facade is kept by reference and called from Update(), so it has to outlive the client.
    explicit NoServerClient(BrasskeepServer::IPhotonListener& facade) : facade_(facade) {}
    // Requests are dropped, so no operation ever gets an answer from this client.
    void ExecuteRequest(const BrasskeepServer::AbstractOperation&) override {}
    void Update() override {
        // One Connect gives one report. The flag is cleared before the facade is called, so a
        // Connect made from inside that callback arms a new failure instead of having it wiped.
        // The state is set first as well, so GetState() already agrees with what the listener is
        // told.
        if (failing_) {
            failing_ = false;
            state_ = PhotonClientState::ConnectionError;
            facade_.OnPhotonStateChanged(state_);
        }
    }
    // Arms the failure without calling the listener, so the caller sees Connecting until the next
    // Update().
    void Connect(std::string_view, bool) override {
        state_ = PhotonClientState::Connecting;
        failing_ = true;
    }
    void Disconnect() override { state_ = PhotonClientState::Disconnected; }
    PhotonClientState GetState() const override { return state_; }
    bool IsAuthorized() const override { return false; }
    int GetPing() const override { return 0; }

  private:
    BrasskeepServer::IPhotonListener& facade_;
    PhotonClientState state_ = PhotonClientState::None;
    bool failing_ = false;
};

// Plays the real start-up on an engine of its own for each test. The request, connection, loader
// and back-key classes keep static state that would carry over from one test to the next, so it is
// reset both before and after.
class StartupRoad : public ::testing::Test {
  protected:
    void SetUp() override {
        ServerRequest::ResetForTests();
        ConnectionLogic::ResetForTests();
        ConnectionLogic::RecordedScreen().Clear();
        HardwareButtonController::ResetSingletonState();
        SceneLoaderLogic::ResetForTests();
        // The factory has to be in place before the start-up runs, so that the client made for a
        // connection is the one that fails. The one it replaces is kept for TearDown to put back.
        previousFactory_ = ServerRequest::SetNetworkClientFactory(
            [](BrasskeepServer::IPhotonListener& facade) -> std::unique_ptr<BrasskeepServer::INetworkClient> {
                return std::make_unique<NoServerClient>(facade);
            });
        hooks_ = std::make_unique<ServerRequest::Hooks>();
        Platform::EngineConfig config;
        config.dataDir = data_.Path();
        engine_ = std::make_unique<Platform::Engine>(config);
        startup_ = std::make_unique<ShellStartup>(*engine_);
    }
    void TearDown() override {
        // Taken down in the reverse of the order in SetUp: the start-up object was built on the
        // engine and goes first, and the factory and the static state are put back once the
        // objects are gone.
        startup_.reset();
        engine_.reset();
        hooks_.reset();
        ServerRequest::SetNetworkClientFactory(std::move(previousFactory_));
        ServerRequest::ResetForTests();
        ConnectionLogic::ResetForTests();
        SceneLoaderLogic::ResetForTests();
        HardwareButtonController::ResetSingletonState();
    }

    std::string Active() const { return engine_->scenes().GetActiveScene().name(); }
    // Looked up at each call and not kept, because the object found depends on the scenes loaded
    // at that moment; null when there is none.
    SceneLoaderLogic* Loader() const { return engine_->FindObjectOfType<SceneLoaderLogic>(); }

    // The bootstrap, then frames of `seconds` until the scene is `last` (at most 40 frames); the
    // scenes passed, each once.
    Road PlayUntil(const std::string& last, float seconds = 0.02f) {
        startup_->LoadBootstrap();
        Road road{Active()};
        // A scene is noted only if it is active at the end of a step. At the default 0.02 s the 40
        // frames make 0.8 s of game time; a road that stalls ends the loop and shows in the
        // comparison as a list without its last scene.
        for (int frame = 0; frame < 40 && road.back() != last; ++frame) {
            engine_->Step(seconds);
            if (Active() != road.back()) {
                road.push_back(Active());
            }
        }
        return road;
    }

    // From the bootstrap to the loading scene's first frame.
    void ReachTheLoadingScene() {
        startup_->LoadBootstrap();
        // Stops right after the step that made the loading scene active, so the caller's next step
        // is that scene's first frame. One step more would shift every index of the wait table.
        for (int frame = 0; frame < 10 && Active() != SceneLoaderLogic::SCENE_NAME; ++frame) {
            engine_->Step(0.02f);
        }
        ASSERT_EQ(Active(), SceneLoaderLogic::SCENE_NAME);
        ASSERT_NE(Loader(), nullptr);
    }

    // Capturing starts when the fixture is constructed, before SetUp, so the lines of the
    // bootstrap are in it.
    BrasskeepTest::CaptureLog log_;
    BrasskeepTest::ScopedDataDir data_;
    ServerRequest::NetworkClientFactory previousFactory_;
    std::unique_ptr<ServerRequest::Hooks> hooks_;
    std::unique_ptr<Platform::Engine> engine_;
    std::unique_ptr<ShellStartup> startup_;
};

TEST_F(StartupRoad, AnOfflineBuildReachesTheLobbyThroughTheLaunchAndLoadingScenes) {
    ServerRequest::offlineBuild = true;
    EXPECT_EQ(PlayUntil("Lobby"), (Road{"BundlesLoadingScene", "LaunchGameScene", "LoadingScreen", "Lobby"}));
    // More frames after the arrival show that the offline road ends here; online, the lobby goes
    // on to the connection scene.
    engine_->StepFrames(3, 0.02f);
    EXPECT_EQ(Active(), "Lobby");
    const LobbyGate* lobby = engine_->FindObjectOfType<LobbyGate>();
    ASSERT_NE(lobby, nullptr);
    EXPECT_TRUE(lobby->entered());
    // The loading scene made sure the back key's controller exists, kept across the scenes.
    EXPECT_NE(engine_->FindObjectOfType<HardwareButtonController>(), nullptr);
    EXPECT_TRUE(log_.Contains("StartupBootstrap: no social SDK to start"));
}

TEST_F(StartupRoad, AnOnlineBuildWithoutAServerEndsOnTheConnectionSceneSayingSo) {
    ServerRequest::offlineBuild = false;
    // The client ignores the address it is given, so nothing has to listen there.
    ConnectionLogic::serverConnectionAdress = "127.0.0.1:5055";
    EXPECT_EQ(PlayUntil("ConnectionScene"),
              (Road{"BundlesLoadingScene", "LaunchGameScene", "LoadingScreen", "Lobby", "ConnectionScene"}));
    // The failure comes from a client update and not from the connect call, so it takes further
    // frames to reach the screen.
    engine_->StepFrames(5, 0.02f);
    EXPECT_EQ(Active(), "ConnectionScene");
    const auto& screen = ConnectionLogic::RecordedScreen();
    // The history in `shown` keeps each dialog in the order it came, while Visible() lists those
    // still up: the status dialog came first and is gone once the failure is shown.
    EXPECT_EQ(screen.shown,
              (std::vector<ConnectionDialog>{ConnectionDialog::Status, ConnectionDialog::ConnectionFailed}));
    EXPECT_EQ(screen.Visible(), std::vector<ConnectionDialog>{ConnectionDialog::ConnectionFailed});
    EXPECT_EQ(screen.statusText, ConnectionLogic::CONNECTION_FAILED_TEXT);
}

// One row of the wait table. The rows pin down this rule: the first frame only passes; after it, a
// frame of at most 0.05 s starts the load at once, while slower frames add up and start it when
// their sum goes above 1 s.
struct SettleCase {
    const char* name;
    std::vector<float> frames;  // from the loading scene's first frame on
    int loadingFromFrame;       // the first frame (index into frames) after which the load runs
};

// StartupRoad derives from the plain Test class, so the parameter comes in through a second base
// and the other tests of the fixture need none.
class LoadingSceneSettleWait : public StartupRoad, public ::testing::WithParamInterface<SettleCase> {};

TEST_P(LoadingSceneSettleWait, StartsTheLoadOnTheFirstFastFrameOrOnceSlowFramesPassOneSecond) {
    ServerRequest::offlineBuild = true;
    ReachTheLoadingScene();
    const SettleCase& c = GetParam();
    for (std::size_t i = 0; i < c.frames.size(); ++i) {
        engine_->Step(c.frames[i]);
        // Fatal because the next line dereferences the loader. It also shows that the loading
        // scene is still there on the frame that starts the load.
        ASSERT_NE(Loader(), nullptr) << "frame " << i;
        // Checked on every frame, so a load that starts too early fails as well as one that starts
        // too late. For FastFrames, index 0 expects false and index 1 expects true.
        EXPECT_EQ(Loader()->IsLoading(), static_cast<int>(i) >= c.loadingFromFrame) << "frame " << i;
    }
    // In each row the load starts on the last listed frame, and this one further step has to bring
    // the lobby.
    engine_->Step(0.02f);
    EXPECT_EQ(Active(), "Lobby");
}

INSTANTIATE_TEST_SUITE_P(
    WaitTable, LoadingSceneSettleWait,
    ::testing::Values(
        // The first frame only passes, however long it takes; the next fast one starts the load.
        SettleCase{"FastFrames", {0.02f, 0.02f}, 1},
        SettleCase{"SlowFirstFrameIsNotCounted", {0.9f, 0.02f}, 1},
        SettleCase{"SlowFramesThenAFastOne", {0.02f, 0.3f, 0.3f, 0.3f, 0.04f}, 4},
        SettleCase{"AFrameOfExactlyTheThresholdIsFast", {0.02f, 0.2f, 0.05f}, 2},
        // 0.3 + 0.3 + 0.3 = 0.9 s waits on; the fourth slow frame passes 1 s.
        SettleCase{"OnlySlowFramesUntilTheirSumPassesOneSecond", {0.3f, 0.3f, 0.3f, 0.3f, 0.3f}, 4},
        SettleCase{"ExactlyOneSecondOfSlowFramesWaitsOn", {0.02f, 0.5f, 0.5f, 0.5f}, 3}),
    [](const ::testing::TestParamInfo<SettleCase>& p) { return std::string(p.param.name); });

TEST_F(StartupRoad, ASceneNotInTheBuildIsRefusedByNameAndTheCurrentSceneStays) {
    ServerRequest::offlineBuild = true;
    ASSERT_EQ(PlayUntil("Lobby").back(), "Lobby");
    for (const std::string name : {"Nowhere", ""}) {
        // Cleared on each pass, so that the comparison below sees this refusal's error alone.
        log_.Clear();
        EXPECT_FALSE(SceneLoaderLogic::LoadScene(name));
        engine_->StepFrames(3, 0.02f);
        EXPECT_EQ(Active(), "Lobby") << name;
        EXPECT_EQ(log_.Errors(),
                  std::vector<std::string>{"SceneLoaderLogic: scene '" + name +
                                           "' is not in the build's scene list; staying on 'Lobby'"});
    }
    // The lobby is the last name that was accepted; a refused name does not replace it.
    EXPECT_EQ(SceneLoaderLogic::SceneNameToLoad(), "Lobby");
}

TEST_F(StartupRoad, TheLastOfTwoSwitchesAskedInOneFrameIsLoaded) {
    ServerRequest::offlineBuild = true;
    ASSERT_EQ(PlayUntil("Lobby").back(), "Lobby");
    EXPECT_TRUE(SceneLoaderLogic::LoadScene("ConnectionScene"));
    EXPECT_TRUE(SceneLoaderLogic::LoadScene("Lobby"));
    // The switch to the loading scene has happened before any step. Both requests share one
    // pending name, so the second replaces the first.
    EXPECT_EQ(Active(), SceneLoaderLogic::SCENE_NAME);
    engine_->StepFrames(4, 0.02f);
    EXPECT_EQ(Active(), "Lobby");
}

TEST_F(StartupRoad, TheBootstrapLoadsTheLaunchSceneOnceTheSocialSdkStartedOrFailed) {
    for (const bool comesUp : {true, false}) {
        bool up = false;
        int activations = 0;
        std::function<void()> finish;
        const auto previous = StartupBootstrap::SetSocialSdk({
            .isInitialized = [&] { return up; },
            .init = [&](std::function<void()> done) { finish = std::move(done); },
            .activateApp = [&] { ++activations; },
        });
        startup_->LoadBootstrap();
        engine_->StepFrames(2, 0.02f);
        // The init hook has stored its completion callback without calling it, and the bootstrap
        // waits for as long as that lasts.
        EXPECT_EQ(Active(), "BundlesLoadingScene") << comesUp;
        ASSERT_TRUE(finish) << comesUp;
        up = comesUp;
        // The launch scene becomes active inside this call, with no step in between. Failure leads
        // there too; only the activation depends on isInitialized() being true by now.
        finish();
        EXPECT_EQ(Active(), "LaunchGameScene") << comesUp;
        EXPECT_EQ(activations, comesUp ? 1 : 0);
        // The hooks refer to locals of this pass of the loop, so they have to be replaced before
        // it ends.
        StartupBootstrap::SetSocialSdk(previous);
    }
}

TEST_F(StartupRoad, AnSdkAlreadyStartedOnlyReportsTheActivation) {
    int activations = 0;
    // With the SDK already up, init is not to be called; it is left empty, and calling an empty
    // std::function would throw.
    const auto previous = StartupBootstrap::SetSocialSdk({
        .isInitialized = [] { return true; },
        .init = {},
        .activateApp = [&] { ++activations; },
    });
    startup_->LoadBootstrap();
    engine_->StepFrames(3, 0.02f);
    EXPECT_EQ(Active(), "BundlesLoadingScene");
    EXPECT_EQ(activations, 1);
    StartupBootstrap::SetSocialSdk(previous);
}

TEST_F(StartupRoad, AGroundLoaderAddsItsSceneAndCallsBackOnceAndAnEmptyOneIgnoresTheLoad) {
    ServerRequest::offlineBuild = true;
    ASSERT_EQ(PlayUntil("Lobby").back(), "Lobby");
    GroundLoader& empty = engine_->CreateObject("EmptyGround").AddComponent<GroundLoader>();
    GroundLoader& ground = engine_->CreateObject("Ground").AddComponent<GroundLoader>();
    engine_->scenes().RegisterScene("TestGround", [](Platform::Scene&) {});
    // Set before LoadGround is called; the other loader keeps its empty name, and its callback
    // must not run even though it was passed one.
    ground.groundScene = "TestGround";
    int emptyCalls = 0;
    int calls = 0;
    empty.LoadGround([&] { ++emptyCalls; });
    ground.LoadGround([&] { ++calls; });
    engine_->StepFrames(4, 0.02f);
    EXPECT_EQ(emptyCalls, 0);
    EXPECT_EQ(calls, 1);
    // The ground is added behind the lobby, which stays at index 0 and so remains the loaded
    // level.
    ASSERT_EQ(engine_->scenes().sceneCount(), 2);
    EXPECT_EQ(engine_->scenes().GetSceneAt(1).name(), "TestGround");
    EXPECT_EQ(ApplicationWrapper::loadedLevelName(), "Lobby");
}

TEST_F(StartupRoad, AnEmptyForwardingSceneDoesNothingAndTheLevelButtonStartsOfflineInTutorialMode) {
    ServerRequest::offlineBuild = true;
    ASSERT_EQ(PlayUntil("Lobby").back(), "Lobby");
    engine_->CreateObject("Forward").AddComponent<SceneLoaderWrapper>();
    engine_->StepFrames(3, 0.02f);
    EXPECT_EQ(Active(), "Lobby");

    // Set to false first, so that the check below proves LoadLevel turned it on.
    ServerRequest::isOfflinePlay = false;
    LevelLoaderTemp& button = engine_->CreateObject("Play").AddComponent<LevelLoaderTemp>();
    button.levelName = "coal_yards";
    button.LoadLevel();
    EXPECT_TRUE(ServerRequest::isOfflinePlay);
    EXPECT_TRUE(ServerRequest::isTutorial);
    EXPECT_NE(ServerRequest::account, nullptr);
    // No frame is stepped after LoadLevel: the level is only requested here, and the loading scene
    // is already active.
    EXPECT_EQ(SceneLoaderLogic::SceneNameToLoad(), "coal_yards");
    EXPECT_EQ(Active(), SceneLoaderLogic::SCENE_NAME);
}

}  // namespace
