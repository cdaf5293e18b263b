/*
 * Drives the connection flow on a test engine while the test plays the server. A helper such as
 * Status or Respond calls the newest peer's listener and then steps the engine once, so the flow
 * has taken the callback up when the helper returns. New peers are appended to peers_, and Peer()
 * and Sent() look at the last one, so the same calls address the login server first and the game
 * server after the switch. SetUp installs the hooks and the client factory before Start builds the
 * flow, and TearDown removes them after the client and the engine are gone.
 */
#include "tests/services/connection/connection_fixture.h"

#include "foundation/serializer/wire_bytes.h"
#include "services/link/server_request.h"

namespace BrasskeepTest {

using namespace BrasskeepServer;

// Some tests call TearDown and SetUp by hand between their cases, so the pair must leave a fixture
// that can be set up again.
void ConnectionTest::SetUp() {
    FacadeTest::SetUp();
    ConnectionLogic::ResetForTests();
    ConnectionLogic::RecordedScreen().Clear();
    ProtocolConverter::ResetForTests();
    ConnectionLogic::serverConnectionAdress = LOGIN_SERVER;
    loadedScenes_.clear();
    sceneName_ = std::string(ConnectionLogic::SCENE_NAME);
    previousHooks_ = PhotonClient::SetHooks({
        .loadedSceneName = [this] { return sceneName_; },
        .loadConnectionScene = [this] { loadedScenes_.push_back("<connection>"); },
        .loadScene = [this](const std::string& scene) { loadedScenes_.push_back(scene); },
        .lobbyGameReady = {},
        .canShowMessageBox = {},
        .showMessageBox = {},
    });
    ServerRequest::SetNetworkClientFactory([this](IPhotonListener& facade) { return MakeClient(facade); });
    Start();
}

std::unique_ptr<INetworkClient> ConnectionTest::MakeClient(IPhotonListener& facade) {
    return std::make_unique<PhotonClient>(facade, ScriptedPeers(peers_), false);
}

void ConnectionTest::TearDown() {
    ServerRequest::ResetForTests();  // the networking client goes before its peers' engine
    // flow_ points at a component the engine owns, so it is cleared before the engine is
    // destroyed.
    flow_ = nullptr;
    peers_.clear();
    engine_.reset();
    ServerRequest::SetNetworkClientFactory({});
    PhotonClient::SetHooks(std::move(previousHooks_));
    ConnectionLogic::ResetForTests();
    FacadeTest::TearDown();
}

void ConnectionTest::Start() {
    flow_ = nullptr;
    // The old engine goes before the new one is built. Assigning the new one directly would keep
    // both alive over the same data folder for a moment.
    engine_.reset();
    engine_ = std::make_unique<Platform::Engine>(
        Platform::EngineConfig{.packagedDir = {}, .dataDir = data_.Path(), .screen = {}});
    flow_ = &engine_->CreateObject("Connection").AddComponent<ConnectionLogic>();
}

void ConnectionTest::Frame(float seconds) {
    frameSeconds_ = seconds;
    // The clock moves before the step, so code run within the frame already reads the new time.
    // Fractions of a millisecond are cut off: 0.5 s adds 500.
    monotonicMs_ += static_cast<std::int64_t>(seconds * 1000.0f);
    engine_->Step(seconds);
}

void ConnectionTest::Status(Platform::Net::StatusCode code) {
    Peer().listener.OnStatusChanged(code);
    Frame();
}

void ConnectionTest::Open() {
    Status(Platform::Net::StatusCode::Connected);
    Status(Platform::Net::StatusCode::EncryptionEstablished);
}

void ConnectionTest::Respond(const AbstractResponse& response, std::int16_t returnCode) {
    Peer().listener.OnOperationResponse(
        {.code = static_cast<std::uint8_t>(response.code),
         .returnCode = returnCode,
         .parameters = WireBytes::Write(Serializer::ToData(response).value())});
    Frame();
}

void ConnectionTest::LoginAnswer(BrasskeepCommon::Login::LoginError error,
                                 std::optional<std::string> address) {
    Peer().listener.OnEvent(
        LoginChannelEvent(BrasskeepCommon::Login::LoginResponse(0, error, std::move(address))));
    Frame();
}

// Peer() changes in the middle of this sequence. The first Open and the answer go to the login
// server's peer, its reported disconnect makes the flow create the game server's peer, and the
// second Open goes to that one.
void ConnectionTest::LogInToTheGameServer() {
    Flow().OnReloginClick();
    Open();
    LoginAnswer(BrasskeepCommon::Login::LoginError::None, GAME_SERVER);
    Status(Platform::Net::StatusCode::Disconnected);
    Open();
}

std::unique_ptr<AuthorizationResponse> ConnectionTest::Authorization() const {
    auto response = std::make_unique<AuthorizationResponse>();
    response->account = PackagedAccount();
    // With no saved mission the flow goes on to the lobby. Another id makes it ask for the
    // interrupted battle instead.
    response->account->savedMissionId = 0;
    return response;
}

// The list starts afresh with a new peer, and there must be at least one peer.
std::vector<OperationCodes> ConnectionTest::Sent() const {
    std::vector<OperationCodes> codes;
    for (const std::uint8_t code : peers_.back()->sent) {
        codes.push_back(static_cast<OperationCodes>(code));
    }
    return codes;
}

}  // namespace BrasskeepTest
