/*
 * Runs the real request facade against both servers inside the test process, advancing them one
 * frame at a time. SetUp starts the servers, then gives the facade a networking client built with
 * their public key and hooks that record scene loads in photonScenes_. LogIn and Authorize walk
 * the connection flow in that order, and Connect asserts that both succeed. Each of them waits by
 * pumping frames, because in pumped mode the servers answer nothing between frames.
 */
#include "tests/servers/servers_fixture.h"

#include <iostream>
#include <utility>

#include "protocol/responses/account_responses.h"

namespace BrasskeepTest {

using namespace BrasskeepServer;
using namespace std::chrono_literals;

void ServersTest::SetUp() {
    FacadeTest::SetUp();
    engine_ = std::make_unique<Platform::Engine>(
        Platform::EngineConfig{.packagedDir = {}, .dataDir = data_.Path(), .screen = {}});
    servers_ = std::make_unique<Servers::Servers>(Servers::ServersSettings{.dataFolder = serverDir_.Path()});
    servers_->Start();
    // The servers must exist by now, since the client factory is built from their public key.
    ServerRequest::SetNetworkClientFactory(PhotonClient::Factory(servers_->PublicKey()));
    // The hooks capture this fixture, so TearDown has to put the previous ones back before the
    // fixture is destroyed.
    previousHooks_ = PhotonClient::SetHooks(PhotonClientHooks{
        .loadedSceneName = [] { return std::string("Lobby"); },
        .loadConnectionScene = [this] { photonScenes_.push_back("<connection>"); },
        .loadScene = [this](const std::string& scene) { photonScenes_.push_back(scene); },
        .lobbyGameReady = {},
        .canShowMessageBox = {},
        .showMessageBox = {},
    });
}

void ServersTest::TearDown() {
    if (HasFailure()) {
        for (const LogLine& line : log_.Lines()) {
            std::cerr << "log: " << line.text << '\n';
        }
    }
    // The client goes first: its network thread must not outlive the servers' sockets' owner.
    ServerRequest::ResetForTests();
    ServerRequest::SetNetworkClientFactory({});
    PhotonClient::SetHooks(std::move(previousHooks_));
    servers_.reset();
    FacadeTest::TearDown();
}

void ServersTest::Frame() {
    servers_->Service();
    ServerRequest::UpdateLink();
    // The pause leaves the client's network thread time to move traffic and keeps a wait from
    // spinning.
    std::this_thread::sleep_for(2ms);
}

bool ServersTest::ReachState(PhotonClientState state, std::chrono::milliseconds limit) {
    return FramesUntil([&] { return ServerRequest::GetConnectionState() == state; }, limit);
}

std::optional<Operations::LoginResponse> ServersTest::LogIn(const std::string& login,
                                                            std::optional<std::string> loginAddress,
                                                            std::chrono::milliseconds limit) {
    // False selects the login server's UDP link; Authorize passes true for the game server's TCP
    // link.
    ServerRequest::ConnectToServer(loginAddress.value_or(servers_->LoginAddress()), &listener_, false);
    if (!ReachState(PhotonClientState::EncryptionEstablished, limit)) {
        return std::nullopt;
    }
    ServerRequest::isOfflinePlay = false;
    // The listener keeps answers from earlier logins, so a growing count is what shows that
    // something new has arrived.
    const std::size_t before = listener_.responses.size();
    ServerRequest::Login(login, "device-" + login, false);
    if (!FramesUntil(
            [&] { return listener_.responses.size() > before && Last(OperationCodes::Login) != nullptr; },
            limit)) {
        return std::nullopt;
    }
    return *Last<Operations::LoginResponse>();
}

const AuthorizationResponse* ServersTest::Authorize(const std::string& login,
                                                    const std::string& gameAddress) {
    ServerRequest::Disconnect();
    // Waiting for the old link to end keeps its EncryptionEstablished state from being taken for
    // that of the new connection.
    if (!ReachState(PhotonClientState::Disconnected)) {
        return nullptr;
    }
    ServerRequest::ConnectToServer(gameAddress, &listener_, true);
    if (!ReachState(PhotonClientState::EncryptionEstablished)) {
        return nullptr;
    }
    const std::size_t before = listener_.responses.size();
    ServerRequest::Authorize(login, "device-" + login, "", false);
    if (!FramesUntil([&] { return listener_.responses.size() > before; })) {
        return nullptr;
    }
    const auto* answer = Last<AuthorizationResponse>();
    if (answer != nullptr && answer->account != nullptr) {
        // The session gets its own copy, so a test can change ServerRequest::account while the
        // recorded response stays as it arrived.
        ServerRequest::account = std::make_unique<AccountData>(*answer->account);
    }
    // The listener still owns this response, unlike the copy that LogIn returns.
    return answer;
}

// The ASSERT macros return from this method alone, so the calling test carries on after a failure
// here.
void ServersTest::Connect(const std::string& login) {
    const std::optional<Operations::LoginResponse> answer = LogIn(login);
    ASSERT_TRUE(answer.has_value());
    ASSERT_EQ(answer->error, Operations::LoginResponse::LoginError::None);
    ASSERT_TRUE(answer->gameServerAdress.has_value());
    const AuthorizationResponse* authorized = Authorize(login, *answer->gameServerAdress);
    ASSERT_NE(authorized, nullptr);
    ASSERT_NE(authorized->account, nullptr);
    ASSERT_TRUE(ReachState(PhotonClientState::Authorized));
}

const AbstractResponse* ServersTest::Last(OperationCodes code) const {
    for (auto it = listener_.responses.rbegin(); it != listener_.responses.rend(); ++it) {
        if ((*it)->code == code) {
            return it->get();
        }
    }
    return nullptr;
}

}  // namespace BrasskeepTest
