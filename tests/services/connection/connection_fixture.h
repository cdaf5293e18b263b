#pragma once
// The connection flow on a scene object of a test engine, its networking client the real one over
// scripted peers: the test makes each peer callback, and every engine frame runs the flow's
// per-frame step (one network callback a frame).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/serializer/serializer.h"
#include "protocol/core/abstract_response.h"
#include "services/connection/connection_logic.h"
#include "services/link/photon_client.h"
#include "tests/services/facade_fixture.h"
#include "tests/services/scripted_peer.h"

namespace BrasskeepTest {

// A battle driver as the flow sees it: what reaches it, as lines.
class RecordingDriver final : public BrasskeepServer::IPhotonListener {
  public:
    void OnServerEvent(const std::shared_ptr<BrasskeepServer::AbstractEvent>& e) override {
        lines.push_back("event " + std::string(EnumName(e->id)));
    }
    void OnServerResponse(const BrasskeepServer::AbstractResponse& response) override {
        lines.push_back("response " + std::string(EnumName(response.code)));
    }
    void OnPhotonStateChanged(BrasskeepServer::PhotonClientState) override {}

    std::vector<std::string> lines;
};

class ConnectionTest : public FacadeTest {
  protected:
    static constexpr const char* LOGIN_SERVER = "127.0.0.1:5055";
    static constexpr const char* GAME_SERVER = "127.0.0.1:6000";

    void SetUp() override;
    void TearDown() override;
    // The networking client the facade makes: the real one, over scripted peers.
    virtual std::unique_ptr<BrasskeepServer::INetworkClient> MakeClient(
        BrasskeepServer::IPhotonListener& facade);

    // A fresh engine with the flow on a root object of the connection scene; the settings store
    // (and so the device id) lives in the test's data folder across starts.
    void Start();
    BrasskeepServer::ConnectionLogic& Flow() { return *flow_; }
    ScriptedPeer& Peer() { return *peers_.back(); }
    std::size_t PeerCount() const { return peers_.size(); }

    void Frame(float seconds = 0.02f);
    void Status(Platform::Net::StatusCode code);
    // The transport up and sealed.
    void Open();
    void Respond(const BrasskeepServer::AbstractResponse& response, std::int16_t returnCode = 0);
    void LoginAnswer(BrasskeepCommon::Login::LoginError error, std::optional<std::string> address);
    // Login button to the authorization request sent to the game server.
    void LogInToTheGameServer();
    // An authorization answer with a fresh packaged account.
    std::unique_ptr<BrasskeepServer::AuthorizationResponse> Authorization() const;
    // The request codes the current peer was asked to send.
    std::vector<BrasskeepServer::OperationCodes> Sent() const;

    BrasskeepServer::RecordedConnectionScreen& Screen() {
        return BrasskeepServer::ConnectionLogic::RecordedScreen();
    }

    std::vector<ScriptedPeer*> peers_;
    BrasskeepServer::ConnectionLogic* flow_ = nullptr;

  private:
    BrasskeepServer::PhotonClientHooks previousHooks_;
};

}  // namespace BrasskeepTest
