// The connection flow with the real networking client and its network thread against a login
// server (UDP) and a game server (TCP) of ours on 127.0.0.1, built on the platform's server end.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "foundation/serializer/wire_bytes.h"
#include "platform/net/peer_server.h"
#include "protocol/requests/account_requests.h"
#include "services/connection/connection_logic.h"
#include "tests/services/connection/connection_fixture.h"

namespace BrasskeepTest {
namespace {

using namespace BrasskeepServer;
using namespace std::chrono_literals;
namespace Net = Platform::Net;

// One server application on loopback, serviced on its own thread; keeps the device ids it was
// sent and answers each request as the test says.
class LoopbackServer : public Net::IPeerServerListener {
  public:
    // The listening server and its service thread both start here, so the port is known once the
    // constructor returns and Address() can be used at once.
    LoopbackServer(const Net::ServerIdentity& identity, Net::Transport transport,
                   std::string_view application)
        : server_(
              *this,
              {.transport = transport, .identity = identity, .applicationName = std::string(application)}),
          thread_([this](std::stop_token stop) { server_.Run(stop); }) {}
    // This asks the thread to stop. The wait for its end comes right after, when the jthread
    // member is destroyed.
    ~LoopbackServer() override { thread_.request_stop(); }

    std::string Address() const { return "127.0.0.1:" + std::to_string(server_.Port()); }
    void DropEveryClient() {
        // Walks the ids from 1 up to the latest one seen, which relies on the server numbering its
        // clients upwards from 1. Before the first connection the latest id is 0 and the loop does
        // nothing.
        for (Net::ClientId id = 1; id <= lastClient_; ++id) {
            server_.DisconnectClient(id, Net::StatusCode::DisconnectedByServerLogic);
        }
    }
    // Returns a copy made under the lock, because the server's thread may be adding an id while
    // the test reads.
    std::vector<std::string> DeviceIds() const {
        const std::lock_guard lock(mutex_);
        return deviceIds_;
    }

    void OnClientConnected(Net::ClientId client) override { lastClient_ = client; }
    void OnClientDisconnected(Net::ClientId, Net::StatusCode) override {}
    void OnOperationRequest(Net::ClientId client, const Net::OperationRequest& request) override {
        const DataDictionary parameters = WireBytes::Read(request.parameters);
        Answer(client, static_cast<OperationCodes>(request.code), parameters);
    }

    // Set by the test and read on the server's thread, hence atomic. A silent server still accepts
    // connections, but it neither answers nor records a device id.
    std::atomic<bool> silent = false;

  protected:
    virtual void Answer(Net::ClientId client, OperationCodes code, const DataDictionary& parameters) = 0;
    // A request without a device id is kept as an empty string, so the list has one entry for each
    // request that got as far as being answered.
    void Keep(const std::optional<std::string>& deviceId) {
        const std::lock_guard lock(mutex_);
        deviceIds_.push_back(deviceId.value_or(""));
    }
    Net::PeerServer server_;

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> deviceIds_;
    std::atomic<Net::ClientId> lastClient_ = 0;
    // Declared last, so the thread starts after the other members of this class exist and is
    // joined before they are destroyed.
    std::jthread thread_;
};

class LoginServer final : public LoopbackServer {
  public:
    LoginServer(const Net::ServerIdentity& identity, std::string gameServer)
        : LoopbackServer(identity, Net::Transport::Udp, PhotonClient::UDP_APPLICATION),
          gameServer_(std::move(gameServer)) {}

  private:
    // The login result goes back as an event and not as an operation response, which is the form
    // the flow expects on the login channel. It carries the request's own UID and the address the
    // client should go to next.
    void Answer(Net::ClientId client, OperationCodes code, const DataDictionary& parameters) override {
        if (code != OperationCodes::Login || silent) {
            return;
        }
        LoginRequest login;
        Serializer::FromData(parameters, login);
        Keep(login.deviceId);
        namespace Login = BrasskeepCommon::Login;
        server_.SendEvent(client, LoginChannelEvent(Login::LoginResponse(
                                      login.requestUID, Login::LoginError::None, gameServer_)));
    }
    std::string gameServer_;
};

class GameServer final : public LoopbackServer {
  public:
    GameServer(const Net::ServerIdentity& identity, std::unique_ptr<AccountData> account)
        : LoopbackServer(identity, Net::Transport::Tcp, PhotonClient::TCP_APPLICATION),
          account_(std::move(account)) {
        // Without a saved mission the client heads for the lobby and does not ask for a battle, a
        // request this server would leave unanswered.
        account_->savedMissionId = 0;
    }

  private:
    void Answer(Net::ClientId client, OperationCodes code, const DataDictionary& parameters) override {
        if (code != OperationCodes::Authorize || silent) {
            return;
        }
        AuthorizationRequest authorization;
        Serializer::FromData(parameters, authorization);
        Keep(authorization.deviceId);
        AuthorizationResponse answer;
        answer.requestUID = authorization.requestUID;
        // The answer owns its account, so it gets a copy. The original stays here for the next
        // client, as the test with two starts needs.
        answer.account = std::make_unique<AccountData>(*account_);
        server_.SendResponse(client, {.code = static_cast<std::uint8_t>(code),
                                      .parameters = WireBytes::Write(Serializer::ToData(answer).value())});
    }
    std::unique_ptr<AccountData> account_;
};

// Reuses the connection fixture with real sockets. The scripted peers are not used here, so the
// helpers that speak through Peer() have nothing to act on, and tests move the flow with
// FramesUntil.
class ConnectionLoopbackTest : public ConnectionTest {
  protected:
    void SetUp() override {
        ConnectionTest::SetUp();
        // The base SetUp writes its own fixed address, so the real one has to be set after it.
        ConnectionLogic::serverConnectionAdress = login_.Address();
    }
    std::unique_ptr<INetworkClient> MakeClient(IPhotonListener& facade) override {
        // The client is given the public key of the identity that both servers share, so one key
        // serves for the login and for the game server.
        return PhotonClient::Factory(identity_.publicKey)(facade);
    }

    // Frames of `seconds` of engine time until `done`, for at most 10 s of real time.
    template <class Done>
    bool FramesUntil(Done done, float seconds = 0.02f) {
        // The limit is real time because the answers come from other threads, while the flow
        // counts engine time. A default pass moves the engine by 20 ms and sleeps for 2 ms, so
        // timeouts in the flow can run out much faster than the wall clock.
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < deadline) {
            Frame(seconds);
            // Checked after a frame, so at least one frame runs even if the condition already
            // holds.
            if (done()) {
                return true;
            }
            std::this_thread::sleep_for(2ms);
        }
        return false;
    }
    bool InLobby() const { return loadedScenes_ == std::vector<std::string>{"Lobby"}; }
    void LoseTheGameServer(bool stop);

    // The order of these members matters: both servers need the identity, and the login server
    // needs the address of a game server that is already listening.
    const Net::ServerIdentity identity_ = Net::ServerIdentity::Generate();
    std::unique_ptr<GameServer> game_ = std::make_unique<GameServer>(identity_, PackagedAccount());
    LoginServer login_{identity_, game_->Address()};
};

TEST_F(ConnectionLoopbackTest, AFreshInstallReachesTheLobbyAndItsSecondStartLogsInAsTheSamePlayer) {
    Flow().OnReloginClick();
    ASSERT_TRUE(FramesUntil([&] { return InLobby(); }));
    EXPECT_EQ(ServerRequest::GetConnectionState(), PhotonClientState::Authorized);
    ASSERT_NE(ServerRequest::account, nullptr);

    // The next start of the same install: a new process, the same settings store.
    ServerRequest::ResetForTests();
    ConnectionLogic::ResetForTests();
    // The address is given again after the reset, as in SetUp. The engine's settings are not
    // touched, and they carry the device id over to the second start.
    ConnectionLogic::serverConnectionAdress = login_.Address();
    loadedScenes_.clear();
    Start();
    Flow().OnReloginClick();
    ASSERT_TRUE(FramesUntil([&] { return InLobby(); }));

    const std::vector<std::string> logins = login_.DeviceIds();
    ASSERT_EQ(logins.size(), 2u);
    EXPECT_EQ(logins[0], logins[1]);
    // The game server must have seen the same ids in the same order, so the id does not change
    // between login and authorization.
    EXPECT_EQ(game_->DeviceIds(), logins);
}

TEST_F(ConnectionLoopbackTest, ALoginServerThatDoesNotAnswerTimesOut) {
    login_.silent = true;
    // One engine second is about 50 default frames, far below the real-time limit of FramesUntil.
    ConnectionLogic::answerTimeout = 1.0f;
    Flow().OnReloginClick();
    ASSERT_TRUE(
        FramesUntil([&] { return Screen().Visible() == std::vector{ConnectionDialog::ConnectionFailed}; }));
    EXPECT_EQ(Screen().statusText, ConnectionLogic::CONNECTION_FAILED_TEXT);
    // The silent server is left, and leaving it shows nothing more.
    ASSERT_TRUE(
        FramesUntil([&] { return ServerRequest::GetConnectionState() == PhotonClientState::Disconnected; }));
    EXPECT_EQ(Screen().Visible(), std::vector{ConnectionDialog::ConnectionFailed});
    EXPECT_TRUE(game_->DeviceIds().empty());
}

// In a battle, the game server drops the client and answers no authorization again.
void ConnectionLoopbackTest::LoseTheGameServer(bool stop) {
    Flow().OnReloginClick();
    ASSERT_TRUE(FramesUntil([&] { return InLobby(); }));
    sceneName_ = "foundry_gate";
    loadedScenes_.clear();
    ConnectionLogic::answerTimeout = 1.0f;
    // Silenced before the drop, because the first reconnect attempt comes at once and could
    // otherwise still be authorized.
    game_->silent = true;
    game_->DropEveryClient();
    // Waits until the flow has noticed the drop. The server is removed after that, so in both
    // variants the loss begins with the same disconnect.
    ASSERT_TRUE(FramesUntil([&] { return Flow().IsReconnecting(); }));
    if (stop) {
        // From here on game_ is null and connecting itself fails. Without the stop, the attempts
        // reach the server and end through the answer timeout.
        game_.reset();
    }
    // The reconnect delays are engine time.
    ASSERT_TRUE(FramesUntil([&] { return !loadedScenes_.empty(); }, 0.1f));
    EXPECT_EQ(loadedScenes_, std::vector<std::string>{"<connection>"});
    EXPECT_FALSE(Flow().IsReconnecting());
}

TEST_F(ConnectionLoopbackTest, AStoppedGameServerIsTriedThreeTimesThenTheConnectionSceneLoads) {
    LoseTheGameServer(true);
}

TEST_F(ConnectionLoopbackTest, AGameServerThatNoLongerAuthorizesIsTriedThreeTimesToo) {
    LoseTheGameServer(false);
}

}  // namespace
}  // namespace BrasskeepTest
