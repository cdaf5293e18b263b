// The peer against a server of ours over 127.0.0.1, on both transports. The server runs on its own
// thread and the client's peer is serviced every 50 ms by a network thread, as in the game; every
// wait is bounded.

#include "platform/net/peer.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/net/frame_codec.h"
#include "platform/net/links.h"
#include "platform/net/peer_server.h"

namespace Platform::Net {
namespace {

using namespace std::chrono_literals;

// The bound for waits that should succeed. They return as soon as their condition holds, so its
// length is only felt when a test fails.
constexpr auto kWait = 10s;

// Collects the callbacks of the network thread.
class Recorder : public IPeerListener {
  public:
    // Log text is dropped. The tests judge the peer by its statuses, responses and events.
    void DebugReturn(DebugLevel, const std::string&) override {}
    // Called on the network thread while the test thread may be waiting. Like the other callbacks
    // it stores a copy under the lock and then wakes the waiter, which checks its condition again.
    void OnOperationResponse(const OperationResponse& response) override {
        const std::lock_guard lock(mutex_);
        responses_.push_back(response);
        changed_.notify_all();
    }
    void OnStatusChanged(StatusCode statusCode) override {
        const std::lock_guard lock(mutex_);
        statuses_.push_back(statusCode);
        changed_.notify_all();
    }
    void OnEvent(const EventData& eventData) override {
        const std::lock_guard lock(mutex_);
        events_.push_back(eventData);
        changed_.notify_all();
    }

    // Waits a bounded time for `done`, which reads the recorder under its lock.
    bool WaitFor(const std::function<bool(const Recorder&)>& done, std::chrono::milliseconds wait = kWait) {
        // The condition is checked before the first wait and after each wake-up, so something that
        // arrived before the call is not missed. On timeout the result is that of a last check.
        // `done` runs with the lock held, so it has to read the fields directly: calling Statuses,
        // Responses or Events from it would lock the same mutex twice.
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, wait, [&] { return done(*this); });
    }
    // Searches the whole history, so a status that came earlier satisfies it at once. To wait for
    // a second status of the same kind, wait for the number of statuses instead.
    bool WaitForStatus(StatusCode status) {
        return WaitFor([status](const Recorder& r) {
            return std::find(r.statuses_.begin(), r.statuses_.end(), status) != r.statuses_.end();
        });
    }

    // Returns a copy made under the lock, so the caller can compare it while the network thread
    // goes on recording.
    std::vector<StatusCode> Statuses() {
        const std::lock_guard lock(mutex_);
        return statuses_;
    }
    std::vector<OperationResponse> Responses() {
        const std::lock_guard lock(mutex_);
        return responses_;
    }
    std::vector<EventData> Events() {
        const std::lock_guard lock(mutex_);
        return events_;
    }

    // Public for the conditions given to WaitFor, which run under the lock. Other code takes a
    // copy through the methods above.
    std::vector<StatusCode> statuses_;
    std::vector<OperationResponse> responses_;
    std::vector<EventData> events_;

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
};

// Answers each request with its own code and parameters; hands requests to `onRequest` instead
// when it is set.
class TestServer : public IPeerServerListener {
  public:
    // The settings that most tests share. The client below uses the same application name and the
    // same frame cap of 4096 bytes.
    TestServer(Transport transport, const ServerIdentity& identity, std::chrono::milliseconds timeout = 10s)
        : server(*this, {.transport = transport,
                         .identity = identity,
                         .applicationName = "Game",
                         .disconnectTimeout = timeout,
                         .maxFrameBytes = 4096}) {}
    // For tests that need settings the other constructor does not offer, such as the limits on
    // unfinished handshakes.
    TestServer(PeerServerSettings settings) : server(*this, std::move(settings)) {}

    void OnClientConnected(ClientId client) override {
        const std::lock_guard lock(mutex);
        connected.push_back(client);
    }
    void OnOperationRequest(ClientId client, const OperationRequest& request) override {
        // Runs on the server thread and reads `onRequest` without a lock, so a test has to set it
        // before Start.
        if (onRequest) {
            onRequest(client, request);
            return;
        }
        server.SendResponse(client, {.code = request.code, .parameters = request.parameters});
    }
    void OnClientDisconnected(ClientId client, StatusCode reason) override {
        const std::lock_guard lock(mutex);
        disconnected.emplace_back(client, reason);
    }

    // Runs the server until Stop or destruction. The period is how long the loop may rest between
    // services; a test passes 0 ms for a server that never pauses.
    void Start(std::chrono::milliseconds period = 5ms) {
        thread = std::jthread([this, period](std::stop_token stop) { server.Run(stop, period); });
    }
    // Assigning an empty jthread asks the running one to stop and joins it. Afterwards the server
    // object still exists but is no longer serviced, and whatever its thread wrote can be read
    // without a lock.
    void Stop() { thread = {}; }
    // The port is known from construction on, so this also works for a server that was never
    // started.
    std::string Address() const { return "127.0.0.1:" + std::to_string(server.Port()); }
    // Bounded wait for the server thread's view.
    bool WaitFor(const std::function<bool()>& done) {
        // Polls every 5 ms instead of waiting for a signal, since a condition may also ask for
        // things the listener is not told about, such as the number of clients. The lock is held
        // only during the check, so that the callbacks can get in between; `done` must not take it
        // again.
        const auto deadline = std::chrono::steady_clock::now() + kWait;
        while (std::chrono::steady_clock::now() < deadline) {
            {
                const std::lock_guard lock(mutex);
                if (done()) {
                    return true;
                }
            }
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }

    // Gets a reference to this object while the members below do not exist yet. The callbacks use
    // those members, so they may run only after construction, from the thread that Start creates.
    PeerServer server;
    std::function<void(ClientId, const OperationRequest&)> onRequest;
    std::mutex mutex;
    std::vector<ClientId> connected;
    std::vector<std::pair<ClientId, StatusCode>> disconnected;
    // Declared last and so destroyed first: its destructor stops and joins the server loop while
    // everything the callbacks touch is still alive.
    std::jthread thread;
};

// A client peer with its network thread.
struct Client {
    // The thread starts inside the initializer list and uses `peer`, which reports to `recorder`.
    // The members must therefore stay in this order, with the thread last. It sleeps before each
    // service, so anything the peer sends or receives can wait about 50 ms for its turn.
    Client(Transport transport, const PublicKey& serverKey, std::chrono::milliseconds timeout = 10s,
           std::chrono::milliseconds ping = 1000ms)
        : peer(recorder, {.transport = transport,
                          .disconnectTimeout = timeout,
                          .pingInterval = ping,
                          .maxFrameBytes = 4096,
                          .serverKey = serverKey}),
          thread([this](std::stop_token stop) {
              while (!stop.stop_requested()) {
                  std::this_thread::sleep_for(50ms);
                  peer.Service();
              }
          }) {}
    // Requests a stop and joins, which takes up to one sleep and one service, so that Service is
    // never called on a destroyed peer.
    ~Client() { thread = {}; }

    // Connects and, once the transport is up, starts the key exchange as the game's client does.
    bool ConnectAndExchange(const std::string& address) {
        // Each step needs the one before it, and the && ends the chain at the first failure. True
        // means that the client has reported the exchange as finished; the server's listener may
        // not have been called yet.
        return peer.Connect(address, "Game") && recorder.WaitForStatus(StatusCode::Connected) &&
               peer.EstablishEncryption() && recorder.WaitForStatus(StatusCode::EncryptionEstablished);
    }

    Recorder recorder;
    Peer peer;
    std::jthread thread;
};

class PeerTest : public ::testing::TestWithParam<Transport> {
  protected:
    // The test framework builds a new fixture for each test and transport, so no two of them share
    // a key pair.
    ServerIdentity identity = ServerIdentity::Generate();
};

// Gives the suffix of the test names, such as
// Transports/PeerTest.EventsReachTheListenerInOrder/Tcp. Suffixes must be unique, so a third
// transport would need a branch of its own here.
std::string TransportName(const ::testing::TestParamInfo<Transport>& info) {
    return info.param == Transport::Tcp ? "Tcp" : "Udp";
}

INSTANTIATE_TEST_SUITE_P(Transports, PeerTest, ::testing::Values(Transport::Tcp, Transport::Udp),
                         TransportName);

TEST_P(PeerTest, ConnectsAndExchangesKeysOnlyWithThePinnedServer) {
    struct Case {
        bool pinned;
        std::vector<StatusCode> statuses;
    };
    const Case cases[] = {
        {true, {StatusCode::Connected, StatusCode::EncryptionEstablished}},
        {false, {StatusCode::Connected, StatusCode::EncryptionFailed}},
    };
    for (const Case& c : cases) {
        TestServer server(GetParam(), identity);
        server.Start();
        // A freshly generated key stands for a client that expects some other server. The
        // transport still connects, and only the key exchange can tell the difference.
        Client client(GetParam(), c.pinned ? identity.publicKey : ServerIdentity::Generate().publicKey);
        ASSERT_TRUE(client.peer.Connect(server.Address(), "Game"));
        ASSERT_TRUE(client.recorder.WaitForStatus(StatusCode::Connected));
        ASSERT_TRUE(client.peer.EstablishEncryption());
        ASSERT_TRUE(client.recorder.WaitForStatus(c.statuses.back()));
        // The complete list is compared, so an additional status fails the test as much as a
        // missing one.
        EXPECT_EQ(client.recorder.Statuses(), c.statuses);
        EXPECT_EQ(client.peer.GetState(), c.pinned ? Peer::State::Established : Peer::State::Closed);
        if (c.pinned) {
            EXPECT_TRUE(server.WaitFor([&] { return server.connected.size() == 1; }));
        }
    }
}

TEST_P(PeerTest, ResponsesCarryTheirRequestsWhateverOrderTheServerAnswersIn) {
    TestServer server(GetParam(), identity);
    // Touched only on the server thread. Nothing is answered until the third request is in; then
    // the answers go out from the last request to the first.
    std::vector<std::pair<ClientId, OperationRequest>> held;
    server.onRequest = [&](ClientId client, const OperationRequest& request) {
        held.emplace_back(client, request);
        if (held.size() == 3) {
            for (auto it = held.rbegin(); it != held.rend(); ++it) {
                server.server.SendResponse(it->first,
                                           {.code = it->second.code,
                                            .returnCode = static_cast<std::int16_t>(it->second.code - 10),
                                            .debugMessage = "re " + std::to_string(it->second.code),
                                            .parameters = it->second.parameters});
            }
        }
    };
    server.Start();
    Client client(GetParam(), identity.publicKey);
    ASSERT_TRUE(client.peer.Connect(server.Address(), "Game"));
    // Sent before the exchange: waits, then goes out sealed and first.
    ASSERT_TRUE(client.peer.SendOperation({.code = 11, .parameters = {1, 0, 0, 0}}));
    ASSERT_TRUE(client.recorder.WaitForStatus(StatusCode::Connected));
    ASSERT_TRUE(client.peer.EstablishEncryption());
    ASSERT_TRUE(client.recorder.WaitForStatus(StatusCode::EncryptionEstablished));
    ASSERT_TRUE(client.peer.SendOperation({.code = 12, .parameters = {2, 0, 0, 0}}));
    ASSERT_TRUE(client.peer.SendOperation({.code = 13, .parameters = {3, 0, 0, 0}}));

    ASSERT_TRUE(client.recorder.WaitFor([](const Recorder& r) { return r.responses_.size() == 3; }));
    // The return code is the request code less ten, so 13 gives 3. The order 13, 12, 11 also shows
    // that request 11, sent before the key exchange, reached the server first.
    const std::vector<OperationResponse> expected = {
        {.code = 13, .returnCode = 3, .debugMessage = "re 13", .parameters = {3, 0, 0, 0}},
        {.code = 12, .returnCode = 2, .debugMessage = "re 12", .parameters = {2, 0, 0, 0}},
        {.code = 11, .returnCode = 1, .debugMessage = "re 11", .parameters = {1, 0, 0, 0}},
    };
    EXPECT_EQ(client.recorder.Responses(), expected);
}

TEST_P(PeerTest, EventsReachTheListenerInOrder) {
    TestServer server(GetParam(), identity);
    server.Start();
    Client client(GetParam(), identity.publicKey);
    ASSERT_TRUE(client.ConnectAndExchange(server.Address()));
    // The client can report the finished exchange before the server's callback has stored the id,
    // and `connected[0]` must exist before it is used.
    ASSERT_TRUE(server.WaitFor([&] { return server.connected.size() == 1; }));
    // Code 1 appears twice with different parameters and code 3 has none, so a swapped, merged or
    // lost event changes the list.
    const std::vector<EventData> sent = {
        {.code = 1, .parameters = {7}}, {.code = 3}, {.code = 1, .parameters = {8, 9}}};
    for (const EventData& event : sent) {
        ASSERT_TRUE(server.server.SendEvent(server.connected[0], event));
    }
    ASSERT_TRUE(client.recorder.WaitFor([](const Recorder& r) { return r.events_.size() == 3; }));
    EXPECT_EQ(client.recorder.Events(), sent);
}

// Frames that arrive while a service flushes its own sends were once dropped, which a server
// polled without pause hits within a few requests.
TEST_P(PeerTest, EveryRequestReachesAServerServicedWithoutPause) {
    TestServer server(GetParam(), identity);
    server.Start(0ms);
    Client client(GetParam(), identity.publicKey);
    ASSERT_TRUE(client.ConnectAndExchange(server.Address()));
    std::vector<OperationResponse> expected;
    // 40 requests 3 ms apart take at least 120 ms, so they spread over several of the client's 50
    // ms services instead of leaving in a single one.
    for (std::uint8_t code = 1; code <= 40; ++code) {
        ASSERT_TRUE(client.peer.SendOperation({.code = code, .parameters = {code}}));
        expected.push_back({.code = code, .parameters = {code}});
        std::this_thread::sleep_for(3ms);
    }
    ASSERT_TRUE(client.recorder.WaitFor([](const Recorder& r) { return r.responses_.size() == 40; }));
    // The server echoes code and parameters, so equal lists mean that no request was lost,
    // repeated or reordered.
    EXPECT_EQ(client.recorder.Responses(), expected);
    EXPECT_EQ(client.peer.GetState(), Peer::State::Established);
}

// Both ends' threads wait on their sockets with periods longer than the whole test may take: every
// step (connect, key exchange, each request, an event sent from another thread) must wake them.
TEST_P(PeerTest, WaitingThreadsWakeForEverySendAndArrival) {
    TestServer server(GetParam(), identity);
    server.Start(2s);
    Recorder recorder;
    Peer peer(recorder, {.transport = GetParam(), .maxFrameBytes = 4096, .serverKey = identity.publicKey});
    // Unlike Client, this thread has no fixed sleep: it rests in Wait and depends on being woken.
    // It is declared after the peer, so if an assertion ends the test early it is stopped and
    // joined before the peer is destroyed.
    std::jthread network([&](std::stop_token stop) {
        while (!stop.stop_requested()) {
            peer.Wait(2s);
            peer.Service();
        }
    });
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(peer.Connect(server.Address(), "Game"));
    ASSERT_TRUE(recorder.WaitForStatus(StatusCode::Connected));
    ASSERT_TRUE(peer.EstablishEncryption());
    ASSERT_TRUE(recorder.WaitForStatus(StatusCode::EncryptionEstablished));
    std::vector<OperationResponse> expected;
    for (std::uint8_t code = 1; code <= 10; ++code) {
        ASSERT_TRUE(peer.SendOperation({.code = code, .parameters = {code}}));
        expected.push_back({.code = code, .parameters = {code}});
        // The next request goes out only after this answer, so both threads have gone back to
        // waiting or are about to, and every round needs its own wake-ups.
        ASSERT_TRUE(recorder.WaitFor([&](const Recorder& r) { return r.responses_.size() == code; }));
    }
    ASSERT_TRUE(server.WaitFor([&] { return server.connected.size() == 1; }));
    ASSERT_TRUE(server.server.SendEvent(server.connected[0], {.code = 4, .parameters = {4}}));
    ASSERT_TRUE(recorder.WaitFor([](const Recorder& r) { return r.events_.size() == 1; }));
    // Shorter than a single 2 s period, so one missed wake-up that had to run its full time would
    // already fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1500ms);
    EXPECT_EQ(recorder.Responses(), expected);
    peer.Disconnect();
    EXPECT_TRUE(recorder.WaitForStatus(StatusCode::Disconnected));
    // The stop must be requested before the send that wakes the thread. The other way round it
    // could wake, see no stop and wait for another full period, which the join would have to sit
    // out.
    network.request_stop();
    // A send the closed peer refuses wakes the thread, to see the stop.
    EXPECT_FALSE(peer.SendOperation({.code = 1}));
    network.join();
}

// A fresh connection's burst of frames near the cap: the client once refused over UDP what did not
// fit four frames' worth of received data waiting in one service, leaving the rest to the
// sender's retransmissions, which a new connection spaces half a second and more apart.
TEST_P(PeerTest, ABurstOfLargeFramesArrivesWithoutWaitingForRetransmissions) {
    TestServer server(GetParam(), identity);
    server.Start(0ms);
    Client client(GetParam(), identity.publicKey);
    ASSERT_TRUE(client.ConnectAndExchange(server.Address()));
    ASSERT_TRUE(server.WaitFor([&] { return server.connected.size() == 1; }));
    const auto sent = std::chrono::steady_clock::now();
    // 40 events of 1000 bytes are about 40,000 bytes, well above four frames of 4096 bytes, which
    // are 16,384. Each event is filled with its own code.
    for (std::uint8_t code = 1; code <= 40; ++code) {
        ASSERT_TRUE(
            server.server.SendEvent(server.connected[0], {.code = code, .parameters = Bytes(1000, code)}));
    }
    ASSERT_TRUE(client.recorder.WaitFor([](const Recorder& r) { return r.events_.size() == 40; }));
    // Leaves room for several of the client's 50 ms services but stays below the half second that
    // a single retransmission would cost.
    EXPECT_LT(std::chrono::steady_clock::now() - sent, 250ms);
}

TEST_P(PeerTest, AServerDisconnectReportsTheServersReasonAndLaterSendsFail) {
    const StatusCode reasons[] = {StatusCode::DisconnectedByServer, StatusCode::DisconnectedByServerUserLimit,
                                  StatusCode::DisconnectedByServerLogic};
    for (const StatusCode reason : reasons) {
        // A new server and client for each reason, since the connection is closed at the end of
        // every round.
        TestServer server(GetParam(), identity);
        server.Start();
        Client client(GetParam(), identity.publicKey);
        ASSERT_TRUE(client.ConnectAndExchange(server.Address()));
        ASSERT_TRUE(server.WaitFor([&] { return server.connected.size() == 1; }));
        server.server.DisconnectClient(server.connected[0], reason);
        ASSERT_TRUE(client.recorder.WaitForStatus(reason)) << static_cast<int>(reason);
        EXPECT_EQ(client.peer.GetState(), Peer::State::Closed);

        // The failure is reported in two ways: the call returns false and the listener gets
        // SendError.
        EXPECT_FALSE(client.peer.SendOperation({.code = 5}));
        EXPECT_TRUE(client.recorder.WaitForStatus(StatusCode::SendError));
        // The server's reason takes the place of a general status: no separate Disconnected may
        // appear in the list.
        EXPECT_EQ(client.recorder.Statuses(),
                  (std::vector<StatusCode>{StatusCode::Connected, StatusCode::EncryptionEstablished, reason,
                                           StatusCode::SendError}));
    }
}

TEST_P(PeerTest, AClientDisconnectIsReportedOnBothSides) {
    TestServer server(GetParam(), identity);
    server.Start();
    Client client(GetParam(), identity.publicKey);
    ASSERT_TRUE(client.ConnectAndExchange(server.Address()));
    ASSERT_TRUE(server.WaitFor([&] { return server.connected.size() == 1; }));
    client.peer.Disconnect();
    ASSERT_TRUE(client.recorder.WaitForStatus(StatusCode::Disconnected));
    // The server learns of it on its own thread, some time after the client has reported its own
    // status, so this needs a wait of its own.
    EXPECT_TRUE(server.WaitFor([&] { return server.disconnected.size() == 1; }));
    EXPECT_EQ(server.disconnected.at(0).second, StatusCode::Disconnected);
    EXPECT_EQ(server.server.ClientCount(), 0u);
}

TEST_P(PeerTest, AServerThatStopsAnsweringTimesOut) {
    TestServer server(GetParam(), identity);
    server.Start();
    // The timeout is 1000 ms with a ping every 100 ms. An idle connection that is still alive
    // after 1300 ms must therefore have been kept up by answered pings.
    Client client(GetParam(), identity.publicKey, 1000ms, 100ms);
    ASSERT_TRUE(client.ConnectAndExchange(server.Address()));
    // Pings are answered for a while, so the connection lives past its timeout...
    std::this_thread::sleep_for(1300ms);
    EXPECT_EQ(client.peer.GetState(), Peer::State::Established);
    // ...until the server goes quiet.
    server.Stop();
    ASSERT_TRUE(client.recorder.WaitForStatus(StatusCode::Timeout));
    EXPECT_EQ(client.recorder.Statuses().back(), StatusCode::Timeout);
}

TEST_P(PeerTest, ARequestThePeerCannotCarryIsASendError) {
    struct Case {
        const char* name;
        OperationRequest request;
        std::uint8_t channel;
    };
    // The parameters alone fill the cap of 4096 bytes, and the kind and code bytes in front of
    // them push the frame over it. The second request is small and fails for its channel alone.
    const Case cases[] = {
        {"above the frame cap", {.code = 1, .parameters = Bytes(4096, 0)}, 0},
        {"on a second channel", {.code = 1}, 1},
    };
    TestServer server(GetParam(), identity);
    server.Start();
    Client client(GetParam(), identity.publicKey);
    ASSERT_TRUE(client.ConnectAndExchange(server.Address()));
    for (const Case& c : cases) {
        EXPECT_FALSE(client.peer.SendOperation(c.request, c.channel)) << c.name;
    }
    // Two statuses from connecting and one for each refused request. Waiting for SendError by name
    // would already be satisfied by the first of them.
    ASSERT_TRUE(client.recorder.WaitFor([](const Recorder& r) { return r.statuses_.size() == 4; }));
    EXPECT_EQ(client.recorder.Statuses()[2], StatusCode::SendError);
    EXPECT_EQ(client.recorder.Statuses()[3], StatusCode::SendError);
    // The connection is still good.
    ASSERT_TRUE(client.peer.SendOperation({.code = 2, .parameters = {4}}));
    ASSERT_TRUE(client.recorder.WaitFor([](const Recorder& r) { return r.responses_.size() == 1; }));
}

TEST_P(PeerTest, ConnectingWhereNoServerListensFails) {
    // A port that was just free: nothing answers there.
    std::string address;
    {
        // Never started; it exists only to be given a port by the system. Leaving the block
        // destroys it and releases that port.
        TestServer gone(GetParam(), identity);
        address = gone.Address();
    }
    Client client(GetParam(), identity.publicKey, 500ms);
    // Connect returns true although nobody listens, as it only starts the attempt. The failure
    // arrives later as a status.
    ASSERT_TRUE(client.peer.Connect(address, "Game"));
    ASSERT_TRUE(client.recorder.WaitFor([](const Recorder& r) { return !r.statuses_.empty(); }));
    // Only the first status counts. The test accepts either a refusal or a failed attempt, as it
    // runs over both transports.
    const StatusCode status = client.recorder.Statuses()[0];
    EXPECT_TRUE(status == StatusCode::ConnectRefused || status == StatusCode::ConnectFailed)
        << static_cast<int>(status);
}

// A server made of the library's parts that spoils the sealed frames it sends.
TEST_P(PeerTest, AFrameThatFailsToOpenEndsTheConnectionAndIsNeverHandedOn) {
    struct Case {
        const char* name;
        std::function<void(Bytes&)> spoil;
    };
    const Case cases[] = {
        {"flipped byte in the body", [](Bytes& b) { b[2] ^= 0x04; }},
        {"flipped byte in the tag", [](Bytes& b) { b.back() ^= 0x01; }},
        {"cut short", [](Bytes& b) { b.resize(b.size() - 1); }},
    };
    for (const Case& c : cases) {
        // The test thread plays the server itself here, polling the links in the loop below,
        // because a PeerServer offers no way to alter a frame after sealing.
        std::unique_ptr<ServerLinks> links = MakeServerLinks(GetParam(), {.maxFrameBytes = 4096});
        const std::uint16_t port = links->Listen("127.0.0.1", 0);
        Client client(GetParam(), identity.publicKey);
        ASSERT_TRUE(client.peer.Connect("127.0.0.1:" + std::to_string(port), "Game"));

        std::optional<SecureChannel> channel;
        // Set by the Connected event. The sends further down wait for `channel`, which is made
        // only from a frame of a client that has connected.
        std::uint32_t link = 0;
        const auto deadline = std::chrono::steady_clock::now() + kWait;
        bool sent = false;
        // Ends at the third status, which should be the failure, or at the deadline, so a client
        // that reports nothing more cannot hang the test.
        while (std::chrono::steady_clock::now() < deadline && client.recorder.Statuses().size() < 3) {
            std::vector<LinkEvent> events;
            links->Poll(events);
            for (const LinkEvent& event : events) {
                if (event.type == LinkEvent::Type::Connected) {
                    link = event.link;
                } else if (event.type == LinkEvent::Type::Frame && !channel) {
                    // The first frame is the client's hello. The answer is sent as it is, and the
                    // channel that comes with it seals everything after it.
                    ServerHandshake::Result answer = ServerHandshake::Answer(identity, event.body);
                    links->Send(event.link, answer.reply);
                    channel = answer.channel;
                }
            }
            // The peer connects on its own thread, so its state is looked at in each round instead
            // of waiting, which would stop the polling it depends on.
            if (client.peer.GetState() == Peer::State::Connected) {
                client.peer.EstablishEncryption();
            }
            // Both ends must have finished the exchange, or the spoiled frame would be taken as
            // part of the handshake and fail for another reason.
            if (channel && !sent && client.peer.GetState() == Peer::State::Established) {
                Bytes spoilt =
                    channel->Seal(EncodeFrame({.kind = FrameKind::Event, .code = 1, .parameters = {5, 5}}));
                c.spoil(spoilt);
                links->Send(link, spoilt);
                // A sound frame right behind it must not get through either.
                links->Send(link, channel->Seal(EncodeFrame({.kind = FrameKind::Event, .code = 2})));
                sent = true;
            }
            std::this_thread::sleep_for(5ms);
        }
        EXPECT_EQ(client.recorder.Statuses(),
                  (std::vector<StatusCode>{StatusCode::Connected, StatusCode::EncryptionEstablished,
                                           StatusCode::EncryptionFailed}))
            << c.name;
        // Longer than two of the client's 50 ms services, so the sound frame has had its chance to
        // be delivered before the events are checked.
        std::this_thread::sleep_for(120ms);
        EXPECT_TRUE(client.recorder.Events().empty()) << c.name;
        EXPECT_EQ(client.peer.GetState(), Peer::State::Closed) << c.name;
    }
}

// Either side of a 4 KiB cap, sent an 8 KiB body by a link of a larger cap: the connection ends
// as soon as the frame's length is known (over UDP ENet would refuse it silently, and the
// connection would wait for its timeout).
TEST_P(PeerTest, AFrameLongerThanTheCapEndsTheConnectionAtOnce) {
    // Far below the 10 s disconnect timeout that both ends use here, so a connection that merely
    // timed out fails the test.
    constexpr auto kAtOnce = 2s;
    {
        SCOPED_TRACE("sent to the client");
        // This end may send up to 1 MiB, so its own cap does not stop the 8192 byte body; the
        // client's cap of 4096 has to.
        std::unique_ptr<ServerLinks> links = MakeServerLinks(GetParam(), {.maxFrameBytes = 1 << 20});
        const std::uint16_t port = links->Listen("127.0.0.1", 0);
        Client client(GetParam(), identity.publicKey);
        ASSERT_TRUE(client.peer.Connect("127.0.0.1:" + std::to_string(port), "Game"));
        const auto deadline = std::chrono::steady_clock::now() + kWait;
        std::optional<std::chrono::steady_clock::time_point> sent;
        while (std::chrono::steady_clock::now() < deadline && client.recorder.Statuses().size() < 2) {
            std::vector<LinkEvent> events;
            links->Poll(events);
            for (const LinkEvent& event : events) {
                if (event.type == LinkEvent::Type::Connected && !sent) {
                    // Sent before any key exchange. The length alone must end the connection, so
                    // the content does not matter.
                    links->Send(event.link, Bytes(8192, 1));
                    sent = std::chrono::steady_clock::now();
                }
            }
            links->Flush();
            std::this_thread::sleep_for(5ms);
        }
        ASSERT_TRUE(sent.has_value());
        // The oversized frame is reported as ReceiveException, not as a timeout or an ordinary
        // disconnect.
        EXPECT_EQ(client.recorder.Statuses(),
                  (std::vector<StatusCode>{StatusCode::Connected, StatusCode::ReceiveException}));
        EXPECT_LT(std::chrono::steady_clock::now() - *sent, kAtOnce);
    }
    {
        SCOPED_TRACE("sent to the server");
        TestServer server(GetParam(), identity);
        server.Start();
        // A bare link without a Peer on top, so nothing on the sending side checks the body
        // against the server's cap.
        std::unique_ptr<ClientLink> link = MakeClientLink(GetParam(), {.maxFrameBytes = 1 << 20});
        link->Connect("127.0.0.1", server.server.Port());
        const auto deadline = std::chrono::steady_clock::now() + kWait;
        std::optional<std::chrono::steady_clock::time_point> sent;
        bool closed = false;
        while (std::chrono::steady_clock::now() < deadline && !closed) {
            std::vector<LinkEvent> events;
            link->Poll(events);
            for (const LinkEvent& event : events) {
                if (event.type == LinkEvent::Type::Connected) {
                    ASSERT_TRUE(link->Send(Bytes(8192, 1)));
                    sent = std::chrono::steady_clock::now();
                }
                // Once set it stays set, even if other events follow in the same batch.
                closed = closed || event.type == LinkEvent::Type::Closed;
            }
            link->Flush();
            std::this_thread::sleep_for(5ms);
        }
        ASSERT_TRUE(sent.has_value());
        EXPECT_TRUE(closed);
        EXPECT_LT(std::chrono::steady_clock::now() - *sent, kAtOnce);
        // The server must also forget the client, not just close its side of the connection.
        EXPECT_TRUE(server.WaitFor([&] { return server.server.ClientCount() == 0; }));
    }
}

TEST_P(PeerTest, AnAnswerTheWireCannotCarryIsRefusedAndTheServiceGoesOn) {
    TestServer server(GetParam(), identity);
    std::optional<bool> tooLong;
    server.onRequest = [&](ClientId client, const OperationRequest& request) {
        // A debug message above what its length field holds.
        tooLong = server.server.SendResponse(client,
                                             {.code = request.code, .debugMessage = std::string(70000, 'x')});
        server.server.SendResponse(client, {.code = request.code, .parameters = request.parameters});
    };
    server.Start();
    Client client(GetParam(), identity.publicKey);
    ASSERT_TRUE(client.ConnectAndExchange(server.Address()));
    ASSERT_TRUE(client.peer.SendOperation({.code = 7, .parameters = {1, 2}}));
    ASSERT_TRUE(client.recorder.WaitFor([](const Recorder& r) { return !r.responses_.empty(); }));
    EXPECT_EQ(client.recorder.Responses().front(), (OperationResponse{.code = 7, .parameters = {1, 2}}));
    // `tooLong` is written on the server thread. Stopping joins that thread, which makes the value
    // visible to this one without a lock.
    server.Stop();
    EXPECT_EQ(tooLong, std::optional<bool>(false));
}

TEST_P(PeerTest, ConnectionsThatNeverFinishTheExchangeAreBoundedPerAddressAndEndInTime) {
    TestServer server(PeerServerSettings{.transport = GetParam(),
                                         .identity = identity,
                                         .applicationName = "Game",
                                         .maxFrameBytes = 4096,
                                         .handshakeTimeout = 300ms,
                                         .maxPendingPerAddress = 3});
    server.Start();
    // Transports up, no hello ever sent.
    std::vector<std::unique_ptr<ClientLink>> silent;
    // Twice as many connections as may be pending from one address, all of them from 127.0.0.1.
    for (int i = 0; i < 6; ++i) {
        silent.push_back(MakeClientLink(GetParam(), {}));
        silent.back()->Connect("127.0.0.1", server.server.Port());
    }
    std::size_t most = 0;
    // Counting ends after 250 ms, before the handshake timeout of 300 ms can free places, so
    // connections let in later do not blur the count.
    const auto until = std::chrono::steady_clock::now() + 250ms;
    while (std::chrono::steady_clock::now() < until) {
        // The links have no thread of their own. Without these calls their connections would make
        // no progress.
        for (auto& link : silent) {
            std::vector<LinkEvent> events;
            link->Poll(events);
            link->Flush();
        }
        // Keeps the highest count seen. It must be exactly 3: fewer would mean that the limit was
        // never reached, more that it was not kept.
        most = std::max(most, server.server.ClientCount());
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(most, 3U);
    // The silent links are still held open by the test, so only the server's handshake timeout can
    // bring the count down. The places must be free before the real client comes, since it has the
    // same address.
    EXPECT_TRUE(server.WaitFor([&] { return server.server.ClientCount() == 0; }));

    // Whoever finishes the exchange is let in.
    Client client(GetParam(), identity.publicKey);
    ASSERT_TRUE(client.ConnectAndExchange(server.Address()));
    EXPECT_EQ(server.server.ClientCount(), 1U);
}

}  // namespace
}  // namespace Platform::Net
