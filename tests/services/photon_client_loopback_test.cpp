// The networking client with real peers and its network thread against a server of ours over
// 127.0.0.1: the whole road of a request and of an event, and a server that drops the client.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "foundation/serializer/wire_bytes.h"
#include "platform/net/peer_server.h"
#include "protocol/message_catalogue.h"
#include "protocol/requests/account_requests.h"
#include "services/link/photon_client.h"
#include "tests/services/facade_fixture.h"

namespace BrasskeepTest {
namespace {

using namespace BrasskeepServer;
using namespace std::chrono_literals;
namespace Net = Platform::Net;

// Answers every request with a daily reward response carrying the request's id, then an event.
class DailyRewardServer final : public Net::IPeerServerListener {
  public:
    // The server reports back to this object. The application name is the client's own constant,
    // so both sides name the same application.
    explicit DailyRewardServer(const Net::ServerIdentity& identity)
        : server(*this, {.transport = Net::Transport::Tcp,
                         .identity = identity,
                         .applicationName = std::string(PhotonClient::TCP_APPLICATION)}) {}

    // Kept so that the test can later name the client it wants dropped.
    void OnClientConnected(Net::ClientId client) override { last = client; }
    void OnOperationRequest(Net::ClientId client, const Net::OperationRequest& request) override {
        const DataDictionary parameters = WireBytes::Read(request.parameters);
        DataDictionary answer;
        // The client's request must carry an id, as the result of Find is dereferenced. Copying it
        // back lets the test match the answer to its request.
        answer.Set(AbstractOperation::KEY_REQUEST_UID, *parameters.Find(AbstractOperation::KEY_REQUEST_UID));
        answer.Set(0, std::int32_t{12});
        server.SendResponse(client, {.code = request.code, .parameters = WireBytes::Write(answer)});
        server.SendEvent(client, {.code = 0,
                                  .parameters = WireBytes::Write(MessageCatalogue::WriteEvent(
                                      AbstractEvent(EventId::MissionCompleted)))});
    }
    void OnClientDisconnected(Net::ClientId, Net::StatusCode) override {}

    Net::PeerServer server;
    Net::ClientId last = 0;
};

// Frames on the main thread until `done`, for a bounded time.
template <class Done>
bool FramesUntil(PhotonClient& client, Done done) {
    // The time limit makes a lost message fail the test instead of hanging it. Checking after
    // Update means that whatever a frame delivers is seen in that same frame.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < deadline) {
        client.Update();
        if (done()) {
            return true;
        }
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

TEST(PhotonClientLoopback, ARequestAndAnEventTravelSealedBothWays) {
    const Net::ServerIdentity identity = Net::ServerIdentity::Generate();
    DailyRewardServer server(identity);
    // Declared after the server, so it is destroyed first: the thread is asked to stop and joined
    // while the server still exists, also when an ASSERT leaves the test early.
    std::jthread serverThread([&](std::stop_token stop) { server.server.Run(stop); });
    RecordingListener listener;
    // The client gets only the public key of the identity the server was built with.
    PhotonClient client(listener, PhotonClient::RealPeers(identity.publicKey));

    client.Connect("127.0.0.1:" + std::to_string(server.server.Port()), true);
    ASSERT_TRUE(
        FramesUntil(client, [&] { return client.GetState() == PhotonClientState::EncryptionEstablished; }));
    // The whole list is compared, so a skipped, repeated or reordered state fails.
    EXPECT_EQ(listener.states,
              (std::vector<PhotonClientState>{PhotonClientState::Connecting, PhotonClientState::Connected,
                                              PhotonClientState::EncryptionEstablished}));

    const GetDailyRewardRequest request;
    client.ExecuteRequest(request);
    // Waits for both, because the server sends the event after the response and they may arrive in
    // different frames.
    ASSERT_TRUE(FramesUntil(client, [&] { return !listener.responses.empty() && !listener.events.empty(); }));
    EXPECT_EQ(listener.responses[0]->requestUID, request.requestUID);
    EXPECT_EQ(listener.events[0]->id, EventId::MissionCompleted);

    // A drop decided by the server must show up at the client as a connection error, without any
    // call from the test other than Update.
    server.server.DisconnectClient(server.last, Net::StatusCode::DisconnectedByServerLogic);
    ASSERT_TRUE(FramesUntil(client, [&] { return client.GetState() == PhotonClientState::ConnectionError; }));
}

}  // namespace
}  // namespace BrasskeepTest
