// The connection flow with the real networking client and its network thread against the test
// servers on 127.0.0.1 (the login server over UDP, the game server over TCP), pumped between the
// client's frames, with the servers' scripted faults.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "foundation/gamedata/campaign/missions_db.h"
#include "protocol/events/battle_events.h"
#include "servers/servers.h"
#include "services/connection/connection_logic.h"
#include "tests/services/connection/connection_fixture.h"

namespace BrasskeepTest {
namespace {

using namespace BrasskeepServer;
using namespace std::chrono_literals;
using Dialogs = std::vector<ConnectionDialog>;

class ConnectionServersTest : public ConnectionTest {
  protected:
    void SetUp() override {
        ConnectionTest::SetUp();
        Servers::ServersSettings settings;
        settings.dataFolder = data_.Path() / "servers";
        servers_ = std::make_unique<Servers::Servers>(std::move(settings));
        servers_->Start();
        ConnectionLogic::serverConnectionAdress = servers_->LoginAddress();
    }
    void TearDown() override {
        ConnectionTest::TearDown();
        servers_.reset();
    }
    std::unique_ptr<INetworkClient> MakeClient(IPhotonListener& facade) override {
        return PhotonClient::Factory(servers_->PublicKey())(facade);
    }

    // Frames of `seconds` of engine time, the servers serviced between them, until `done`; at most
    // 10 s of real time.
    template <class Done>
    bool FramesUntil(Done done, float seconds = 0.02f) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < deadline) {
            if (servers_) {
                servers_->Service();
            }
            Frame(seconds);
            if (done()) {
                return true;
            }
            std::this_thread::sleep_for(2ms);
        }
        return false;
    }
    // n frames, the servers serviced between them.
    void Pump(int frames, float seconds = 0.02f) {
        for (int i = 0; i < frames; ++i) {
            servers_->Service();
            Frame(seconds);
            std::this_thread::sleep_for(2ms);
        }
    }
    void Faults(const std::function<void(Servers::ServerFaults&)>& change) {
        Servers::ServerFaults faults = servers_->Faults();
        change(faults);
        servers_->SetFaults(faults);
    }
    bool InScene(const std::string& scene) const { return loadedScenes_ == std::vector<std::string>{scene}; }
    void ReachTheLobby() {
        Flow().OnReloginClick();
        ASSERT_TRUE(FramesUntil([&] { return InScene("Lobby"); }));
    }
    // The next start of the same install: a new process, the same data folder.
    void StartAgain() {
        ServerRequest::ResetForTests();
        ConnectionLogic::ResetForTests();
        ConnectionLogic::serverConnectionAdress = servers_->LoginAddress();
        loadedScenes_.clear();
        Start();
    }
    // From the lobby into a campaign battle on the server, the client's scene loaded and ready.
    void StartABattle() {
        const AccountData& account = *ServerRequest::account;
        ServerRequest::StartGame(1, account.selectedMates, account.selectedArmor, false, {});
        const std::string scene = GameData::MissionsDB::GetShared(1)->sceneName;
        ASSERT_TRUE(FramesUntil([&] { return loadedScenes_.size() == 2 && loadedScenes_[1] == scene; }));
        ServerRequest::SendGameReady();
    }

    std::unique_ptr<Servers::Servers> servers_;
};

TEST_F(ConnectionServersTest, AFreshInstallReachesTheLobbyAndItsSecondStartIsTheSamePlayer) {
    ReachTheLobby();
    EXPECT_EQ(ServerRequest::GetConnectionState(), PhotonClientState::Authorized);
    const std::string id = ConnectionLogic::DeviceIdInUse();
    ASSERT_TRUE(servers_->Game()->AccountOf(id).has_value());
    EXPECT_EQ(ServerRequest::account->name, servers_->Game()->AccountOf(id)->name);
    EXPECT_EQ(Screen().shown, Dialogs{ConnectionDialog::Status});

    StartAgain();
    ReachTheLobby();
    EXPECT_EQ(ConnectionLogic::DeviceIdInUse(), id);
    EXPECT_EQ(servers_->Login()->LoginsReceived(), 2);
}

TEST_F(ConnectionServersTest, AnInterruptedBattleIsResumedIntoItsMission) {
    ReachTheLobby();
    StartABattle();
    StartAgain();
    Flow().OnReloginClick();
    const std::string scene = GameData::MissionsDB::GetShared(1)->sceneName;
    ASSERT_TRUE(FramesUntil([&] { return !loadedScenes_.empty(); }));
    EXPECT_EQ(loadedScenes_, std::vector<std::string>{scene});
    EXPECT_FALSE(ConnectionLogic::savedGame.empty());
    EXPECT_EQ(ServerRequest::account->savedMissionId, 1);
    EXPECT_FALSE(ServerRequest::isPvp);
}

TEST_F(ConnectionServersTest, AnOutdatedClientIsRefusedAtTheLoginAndAtTheAuthorization) {
    for (const bool atLogin : {true, false}) {
        TearDown();
        SetUp();
        if (atLogin) {
            Faults([](Servers::ServerFaults& f) { f.outdatedClient = true; });
        }
        Flow().OnReloginClick();
        ASSERT_TRUE(FramesUntil([&] {
            if (!atLogin && servers_->Game()->ClientCount() > 0) {
                Faults([](Servers::ServerFaults& f) { f.outdatedClient = true; });
            }
            return ServerRequest::GetConnectionState() == PhotonClientState::Disconnected &&
                   Screen().Visible() == Dialogs{ConnectionDialog::WrongBuild};
        })) << atLogin;
        Pump(10, 0.5f);
        EXPECT_EQ(Screen().shown, (Dialogs{ConnectionDialog::Status, ConnectionDialog::WrongBuild}))
            << atLogin;
        EXPECT_EQ(ServerRequest::account, nullptr) << atLogin;
        EXPECT_TRUE(loadedScenes_.empty()) << atLogin;
        EXPECT_EQ(servers_->Login()->LoginsReceived(), 1) << atLogin;  // never retried
    }
}

TEST_F(ConnectionServersTest, TheGameServerRefusingTheAuthorizationLeavesTheClientDisconnected) {
    Faults([](Servers::ServerFaults& f) { f.refuseAuthorization = true; });
    Flow().OnReloginClick();
    ASSERT_TRUE(
        FramesUntil([&] { return Screen().Visible() == Dialogs{ConnectionDialog::DisconnectedFromServer}; }));
    EXPECT_EQ(ServerRequest::GetConnectionState(), PhotonClientState::Disconnected);
    EXPECT_EQ(ServerRequest::account, nullptr);
    EXPECT_TRUE(loadedScenes_.empty());
}

TEST_F(ConnectionServersTest, ALoginServerThatDoesNotAnswerTimesOut) {
    Faults([](Servers::ServerFaults& f) { f.loginStopsAnswering = true; });
    ConnectionLogic::answerTimeout = 1.0f;
    Flow().OnReloginClick();
    ASSERT_TRUE(
        FramesUntil([&] { return Screen().Visible() == Dialogs{ConnectionDialog::ConnectionFailed}; }));
    EXPECT_EQ(Screen().statusText, ConnectionLogic::CONNECTION_FAILED_TEXT);
    EXPECT_EQ(servers_->Login()->LoginsReceived(), 1);
    // The silent server is left, and leaving it shows nothing more.
    ASSERT_TRUE(
        FramesUntil([&] { return ServerRequest::GetConnectionState() == PhotonClientState::Disconnected; }));
    EXPECT_EQ(Screen().Visible(), Dialogs{ConnectionDialog::ConnectionFailed});
}

TEST_F(ConnectionServersTest, ALinkLostDuringPlayIsRebuiltThreeTimesThenTheConnectionSceneLoads) {
    // Stopped: the connections are refused. Dropping: each is taken, then dropped at its first request.
    for (const bool stopped : {true, false}) {
        TearDown();
        SetUp();
        ReachTheLobby();
        sceneName_ = "foundry_gate";
        loadedScenes_.clear();
        Faults([](Servers::ServerFaults& f) { f.dropAfterMessages = 0; });
        ServerRequest::GetDailyReward({});
        ASSERT_TRUE(FramesUntil([&] { return Flow().IsReconnecting(); })) << stopped;
        if (stopped) {
            servers_->Stop();
        }
        // The reconnect delays are engine time.
        ASSERT_TRUE(FramesUntil([&] { return !loadedScenes_.empty(); }, 0.1f)) << stopped;
        EXPECT_EQ(loadedScenes_, std::vector<std::string>{"<connection>"}) << stopped;
        EXPECT_FALSE(Flow().IsReconnecting()) << stopped;
    }
}

TEST_F(ConnectionServersTest, BattleEventsBeforeTheDriverReachItInOrderOnceItIsThere) {
    ReachTheLobby();
    StartABattle();
    ASSERT_TRUE(FramesUntil([&] { return ConnectionLogic::HeldEvents() == 1; }));  // the first turn
    const std::shared_ptr<AbstractEvent> first = ConnectionLogic::HeldEventList()[0];
    ASSERT_EQ(first->id, EventId::UnitTurn);
    ServerRequest::EndTurn(static_cast<const UnitTurnEvent&>(*first).unitId, true);
    ASSERT_TRUE(FramesUntil([&] { return ConnectionLogic::HeldEvents() == 2; }));  // the next one
    const std::vector<std::shared_ptr<AbstractEvent>> held = ConnectionLogic::HeldEventList();
    EXPECT_EQ(held[0], first);

    RecordingDriver driver;
    ConnectionLogic::SetPhotonListener(&driver);
    Frame();
    EXPECT_EQ(driver.events, held);
    EXPECT_EQ(ConnectionLogic::HeldEvents(), 0u);
    ConnectionLogic::SetPhotonListener(nullptr);
}

}  // namespace
}  // namespace BrasskeepTest
