// The network's costs beside plain baselines on loopback.
// - RoundTrip: a small in-battle request and its response through our peer and server, sealed,
//   against a plain echo of the same bytes on the same kind of socket pair: standalone Asio over
//   TCP (length-prefixed, TCP_NODELAY) and ENet's reliable channel over UDP. Every side spins on
//   its socket, as our peer is serviced here, so that no contender waits for a timer or a wakeup.
//   Wall-clock times: the other side runs on its own thread. The "waiting" ones are the same with
//   every side blocked on its socket until something arrives, as the game's network threads wait
//   (Peer::Wait, PeerServer::Run) beside blocking echoes; they wake twice per round trip each, and
//   their instructions can be counted.
// - Sealing: the four seals and opens one round trip does, for what encryption adds.
// - ClientReceive: sealed small events opened, decoded and queued for the main thread by the
//   networking client, as its network thread does, with the queue's heap bytes per event.
// Every benchmark starts its servers on 127.0.0.1 and checks the echoed bytes before timing.

#include <enet/enet.h>
#include <malloc.h>
#include <valgrind/valgrind.h>

#include <array>
#include <asio.hpp>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench/bench_support.h"
#include "foundation/serializer/wire_bytes.h"
#include "platform/net/frame_codec.h"
#include "platform/net/peer.h"
#include "platform/net/peer_server.h"
#include "protocol/events/battle_events.h"
#include "protocol/message_catalogue.h"
#include "protocol/requests/battle_requests.h"
#include "services/link/photon_client.h"

namespace BrasskeepServer::Bench {

namespace {

using namespace Platform::Net;
namespace Net = Platform::Net;
using Clock = std::chrono::steady_clock;

constexpr std::chrono::seconds kPatience{5};
// How long a waiting side blocks at most before it looks again.
constexpr std::chrono::milliseconds kWaitPeriod{50};

// Spins on `ready` until it holds; a benchmark never hangs on a lost reply.
template <typename Ready, typename Step>
void SpinUntil(const char* what, Ready ready, Step step) {
    // The condition is tested before each step, so one that already holds costs no step. The steps
    // themselves drive the network, so the wait cannot make progress without them.
    const Clock::time_point deadline = Clock::now() + kPatience;
    for (unsigned spins = 0; !ready(); ++spins) {
        step();
        // The clock is read on every 1024th step only (spins 1023, 2047 and so on), which keeps
        // its cost out of the loop being timed.
        if ((spins & 1023U) == 1023U && Clock::now() > deadline) {
            throw std::runtime_error(std::string("net_bench: no ") + what);
        }
    }
}

// Two types share a name here: the protocol's OperationRequest holds its parameters behind a
// pointer, the network's holds them as bytes. The fixed unit and direction give every contender
// the same parameter bytes, so their times compare the transport and not the message.
Net::OperationRequest BattleRequest() {
    ChangeUnitDirectionRequest request;
    request.unitId = 7;
    request.direction = UnitDirection::Left;
    const BrasskeepServer::OperationRequest wire = request.ToClientRequest();
    return {.code = wire.operationCode, .parameters = WireBytes::Write(*wire.parameters)};
}

// Called from the constructors after one trial round trip; the exception then stops the set-up, so
// a contender that returns other bytes is not timed.
void Check(bool same, const char* what) {
    if (!same) {
        throw std::runtime_error(std::string("net_bench: ") + what + " did not echo the request");
    }
}

// Our server answering every request with its own parameters.
class EchoServer final : public IPeerServerListener {
  public:
    // The thread starts only once server_ is built, because the members are initialised in the
    // order of their declaration. With `waiting` the server blocks for up to kWaitPeriod at a
    // time; otherwise Service is called in a tight loop until a stop is requested.
    EchoServer(Transport transport, const ServerIdentity& identity, bool waiting)
        : server_(*this, {.transport = transport, .identity = identity, .applicationName = "bench"}),
          thread_([this, waiting](const std::stop_token& stop) {
              if (waiting) {
                  server_.Run(stop, kWaitPeriod);
                  return;
              }
              while (!stop.stop_requested()) {
                  server_.Service();
              }
          }) {}
    std::uint16_t Port() const { return server_.Port(); }

    void OnClientConnected(ClientId) override {}
    // Runs on the server's thread, from within Run or Service. The answer carries the request's
    // own code and parameters, so the client can compare them byte for byte.
    void OnOperationRequest(ClientId client, const Net::OperationRequest& request) override {
        server_.SendResponse(client, {.code = request.code, .parameters = request.parameters});
    }
    void OnClientDisconnected(ClientId, StatusCode) override {}

  private:
    // The thread uses the server, so it must stay declared after it: it is then destroyed first,
    // and a jthread's destructor requests the stop and joins while the server still exists.
    PeerServer server_;
    std::jthread thread_;
};

// Holds only the latest status and the latest response. The status starts empty, so a comparison
// with any code is false until the first one arrives.
class Collector final : public IPeerListener {
  public:
    void DebugReturn(DebugLevel, const std::string&) override {}
    void OnOperationResponse(const Net::OperationResponse& response) override {
        last = response.parameters;
        ++responses;
    }
    void OnStatusChanged(StatusCode code) override { status = code; }
    void OnEvent(const Net::EventData&) override {}

    std::optional<StatusCode> status;
    std::uint64_t responses = 0;
    Bytes last;
};

class OurRoundTrip {
  public:
    OurRoundTrip(Transport transport, bool waiting)
        : identity_(ServerIdentity::Generate()),
          server_(std::make_unique<EchoServer>(transport, identity_, waiting)),
          peer_(collector_, {.transport = transport, .serverKey = identity_.publicKey}),
          waiting_(waiting) {
        // The set-up goes strictly in order: connect, exchange keys, one round trip, compare. Each
        // wait looks for one exact status as the latest one, so the next step must not be started
        // before the wait has seen it.
        peer_.Connect("127.0.0.1:" + std::to_string(server_->Port()), "bench");
        SpinUntil(
            "connection", [&] { return collector_.status == StatusCode::Connected; }, [&] { Step(); });
        peer_.EstablishEncryption();
        SpinUntil(
            "key exchange", [&] { return collector_.status == StatusCode::EncryptionEstablished; },
            [&] { Step(); });
        RoundTrip();
        Check(collector_.last == request_.parameters, "our server");
    }
    ~OurRoundTrip() {
        // Service gets one more pass after Disconnect, while the echo server is still running,
        // since the members are destroyed only after this body.
        peer_.Disconnect();
        peer_.Service();
    }

    std::int64_t RoundTrip() {
        // The count is taken before the send, so an answer is recognised by the count having moved
        // on, however soon it comes.
        const std::uint64_t before = collector_.responses;
        peer_.SendOperation(request_);
        SpinUntil(
            "response", [&] { return collector_.responses != before; }, [&] { Step(); });
        return 1;
    }

  private:
    // One turn of every wait in this class. The waiting variant first blocks until something
    // arrives or kWaitPeriod passes, then both service the peer; without the block, SpinUntil
    // becomes a busy loop.
    void Step() {
        if (waiting_) {
            peer_.Wait(kWaitPeriod);
        }
        peer_.Service();
    }

    // The order of these members matters. The identity comes first because the server and the peer
    // are both built from it, and the collector comes before the peer, which is given it as its
    // listener; the peer is therefore also destroyed before either.
    ServerIdentity identity_;
    std::unique_ptr<EchoServer> server_;
    Collector collector_;
    Peer peer_;
    bool waiting_;
    Net::OperationRequest request_ = BattleRequest();
};

// A competent user's TCP echo: a length header and the body, gathered in one write.
class AsioRoundTrip {
  public:
    // Port 0 lets the system choose a free port, which the connect below reads back from the
    // acceptor. The acceptor listens as soon as it is built, so the client may connect before the
    // thread has reached accept.
    explicit AsioRoundTrip(bool blocking)
        : acceptor_(io_, {asio::ip::make_address("127.0.0.1"), 0}), client_(io_), blocking_(blocking) {
        // The thread takes no stop token: it leaves its loop only when ReadFrame fails. The two
        // buffers live outside the loop so that their memory is reused from one frame to the next.
        thread_ = std::jthread([this] {
            asio::ip::tcp::socket socket = acceptor_.accept();
            Prepare(socket);
            Bytes body;
            Bytes out;
            asio::error_code error;
            while (ReadFrame(socket, body, error)) {
                WriteFrame(socket, body, out);
            }
        });
        client_.connect(acceptor_.local_endpoint());
        Prepare(client_);
        RoundTrip();
        Check(reply_ == request_, "the Asio echo");
    }
    // Shutting the socket down ends the echo thread's read with an end of file, and the thread
    // returns. The join must come after it, or it would wait on a thread still waiting for the
    // next frame.
    ~AsioRoundTrip() {
        asio::error_code ignored;
        client_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
        thread_.join();
    }

    std::int64_t RoundTrip() {
        WriteFrame(client_, request_, out_);
        asio::error_code error;
        if (!ReadFrame(client_, reply_, error)) {
            throw std::runtime_error("net_bench: the Asio echo closed");
        }
        return 1;
    }

  private:
    // Applied to both ends, since each socket has its own options. Without the delay option a
    // small frame could be held back to be merged with later ones. In non-blocking mode a read
    // with nothing to give returns would_block at once, which the loops below turn into spinning.
    void Prepare(asio::ip::tcp::socket& socket) const {
        socket.set_option(asio::ip::tcp::no_delay(true));
        socket.non_blocking(!blocking_);
    }
    // TCP may deliver a frame in pieces, so this reads until `size` bytes are in: a 4-byte header
    // arriving as 1 and 3 bytes takes two passes. would_block means try again; any other error,
    // the end of the stream included, gives false. A size of 0 succeeds without reading.
    static bool ReadExactly(asio::ip::tcp::socket& socket, std::uint8_t* data, std::size_t size,
                            asio::error_code& error) {
        while (size > 0) {
            const std::size_t n = socket.read_some(asio::buffer(data, size), error);
            if (error == asio::error::would_block) {
                continue;
            }
            if (error) {
                return false;
            }
            data += n;
            size -= n;
        }
        return true;
    }
    // The header is a 32-bit size in the machine's own byte order, which suffices because both
    // ends run in this process. It counts the body alone, not its own 4 bytes.
    static bool ReadFrame(asio::ip::tcp::socket& socket, Bytes& body, asio::error_code& error) {
        std::uint32_t size = 0;
        if (!ReadExactly(socket, reinterpret_cast<std::uint8_t*>(&size), sizeof size, error)) {
            return false;
        }
        body.resize(size);
        return ReadExactly(socket, body.data(), size, error);
    }
    static void WriteFrame(asio::ip::tcp::socket& socket, const Bytes& body, Bytes& out) {
        const auto size = static_cast<std::uint32_t>(body.size());
        out.resize(sizeof size + body.size());
        std::memcpy(out.data(), &size, sizeof size);
        std::memcpy(out.data() + sizeof size, body.data(), body.size());
        // A write may take only part of the buffer, and one that would block adds 0 to `done`, so
        // the loop simply tries again from there. With a 10-byte body, `out` holds 14 bytes; if
        // the first write takes 9, the second starts at offset 9 with 5 left.
        for (std::size_t done = 0; done < out.size();) {
            asio::error_code error;
            done += socket.write_some(asio::buffer(out.data() + done, out.size() - done), error);
            if (error && error != asio::error::would_block) {
                throw std::runtime_error("net_bench: the Asio echo failed to write");
            }
        }
    }

    Bytes request_ = BattleRequest().parameters;
    Bytes reply_;
    Bytes out_;
    // The acceptor and the client socket are built on this context, so it must be declared before
    // them and outlive them.
    asio::io_context io_;
    asio::ip::tcp::acceptor acceptor_;
    asio::ip::tcp::socket client_;
    bool blocking_;
    std::jthread thread_;
};

// A competent user's ENet echo on the reliable channel, each side flushing what it sends at once.
class EnetRoundTrip {
  public:
    // With `waitMs`, each side blocks in the service call for at most that long.
    explicit EnetRoundTrip(enet_uint32 waitMs) : waitMs_(waitMs) {
        if (enet_initialize() != 0) {
            throw std::runtime_error("net_bench: ENet did not start");
        }
        // The port stays 0, so the system picks one. Each host is made for one peer and one
        // channel, with 0 for unlimited bandwidth in both directions.
        ENetAddress address{};
        enet_address_set_host(&address, "127.0.0.1");
        server_ = enet_host_create(&address, 1, 1, 0, 0);
        client_ = enet_host_create(nullptr, 1, 1, 0, 0);
        if (server_ == nullptr || client_ == nullptr) {
            throw std::runtime_error("net_bench: no ENet host");
        }
        // Replaces the port 0 in `address` with the one actually bound, which the connect below
        // needs.
        enet_socket_get_address(server_->socket, &address);
        // From here on the server host is used by this thread alone and the client host by the
        // constructing thread alone, as an ENet host must not be used from two threads at once.
        // With a wait of 50 ms a stop request is noticed after one service call at the latest.
        thread_ = std::jthread([this](const std::stop_token& stop) {
            ENetEvent event;
            while (!stop.stop_requested()) {
                if (enet_host_service(server_, &event, waitMs_) > 0 &&
                    event.type == ENET_EVENT_TYPE_RECEIVE) {
                    // enet_packet_create copies the bytes, so the received packet can be destroyed
                    // after the echo is queued. The flush sends it now; otherwise it would wait
                    // for the next service call.
                    enet_peer_send(event.peer, 0,
                                   enet_packet_create(event.packet->data, event.packet->dataLength,
                                                      ENET_PACKET_FLAG_RELIABLE));
                    enet_host_flush(server_);
                    enet_packet_destroy(event.packet);
                }
            }
        });
        // This only begins the connection; the handshake advances inside the service calls of the
        // loop below, which do not block even in the waiting variant.
        peer_ = enet_host_connect(client_, &address, 1, 0);
        bool connected = false;
        SpinUntil(
            "ENet connection", [&] { return connected; },
            [&] {
                ENetEvent event;
                // Overwritten on each step, but SpinUntil tests it right after the step, so the
                // one that sees the connect event is the last.
                connected =
                    enet_host_service(client_, &event, 0) > 0 && event.type == ENET_EVENT_TYPE_CONNECT;
            });
        RoundTrip();
        Check(reply_ == request_, "the ENet echo");
    }
    ~EnetRoundTrip() {
        // The thread must have ended before the hosts are destroyed, because it may be inside a
        // service call on the server host.
        thread_.request_stop();
        thread_.join();
        enet_host_destroy(client_);
        enet_host_destroy(server_);
    }

    std::int64_t RoundTrip() {
        enet_peer_send(peer_, 0,
                       enet_packet_create(request_.data(), request_.size(), ENET_PACKET_FLAG_RELIABLE));
        enet_host_flush(client_);
        bool received = false;
        SpinUntil(
            "ENet reply", [&] { return received; },
            [&] {
                ENetEvent event;
                // A service call may return with no event, having handled only acknowledgements,
                // or with one of another type; the wait goes on until a packet is received.
                if (enet_host_service(client_, &event, waitMs_) > 0 &&
                    event.type == ENET_EVENT_TYPE_RECEIVE) {
                    // The bytes are copied out first, as the packet belongs to the receiver and
                    // its data goes with it when destroyed.
                    reply_.assign(event.packet->data, event.packet->data + event.packet->dataLength);
                    enet_packet_destroy(event.packet);
                    received = true;
                }
            });
        return 1;
    }

  private:
    Bytes request_ = BattleRequest().parameters;
    Bytes reply_;
    ENetHost* server_ = nullptr;
    ENetHost* client_ = nullptr;
    ENetPeer* peer_ = nullptr;
    enet_uint32 waitMs_;
    std::jthread thread_;
};

// The two ends of one handshake: what one seals, the other opens.
struct ChannelPair {
    SecureChannel client;
    SecureChannel server;
};

// Runs the whole key exchange in memory, without a socket: the client's hello is made for the
// server's public key, the server's answer yields a reply and its own channel, and the client
// finishes with that reply. The client's end comes first in the result, as in ChannelPair.
ChannelPair MakeChannels() {
    const ServerIdentity identity = ServerIdentity::Generate();
    const ClientHandshake handshake(identity.publicKey, "bench");
    ServerHandshake::Result answer = ServerHandshake::Answer(identity, handshake.Hello());
    return {handshake.Finish(answer.reply), answer.channel};
}

// The frames of one round trip, each sealed and opened once.
struct Sealing {
    ChannelPair channels = MakeChannels();
    Bytes request;
    Bytes response;

    Sealing() {
        // Both frames are encoded once here, so the timed part holds the sealing and opening and
        // not the encoding.
        const Net::OperationRequest battle = BattleRequest();
        request =
            EncodeFrame({.kind = FrameKind::Request, .code = battle.code, .parameters = battle.parameters});
        response =
            EncodeFrame({.kind = FrameKind::Response, .code = battle.code, .parameters = battle.parameters});
        Check(RoundTrip() == response, "sealing");
    }
    // The client seals and the server opens the request, then the server seals and the client
    // opens the response. Each frame is opened before the next is sealed, and the opened response
    // is returned for the check and the timing.
    Bytes RoundTrip() {
        const Bytes opened = channels.server.Open(channels.client.Seal(request));
        benchmark::DoNotOptimize(opened.data());
        return channels.client.Open(channels.server.Seal(response));
    }
};

// Needed only to construct the client: ClientReceive calls Service and not Update, so the queued
// events are counted but not drained.
class NoListener final : public IPhotonListener {
  public:
    void OnServerEvent(const std::shared_ptr<AbstractEvent>&) override {}
    void OnServerResponse(const AbstractResponse&) override {}
    void OnPhotonStateChanged(PhotonClientState) override {}
};

// Stands in for the peer's socket: hands sealed event frames to the client's listener the way
// the peer opens and decodes them.
class SealedFramesPeer final : public IPeer {
  public:
    SealedFramesPeer(IPeerListener& listener, SecureChannel channel)
        : listener_(listener), channel_(channel) {}
    // The calls that would reach a network report success and do nothing; only Service does any
    // work.
    bool Connect(const std::string&, const std::string&) override { return true; }
    bool EstablishEncryption() override { return true; }
    bool SendOperation(const Net::OperationRequest&, std::uint8_t) override { return true; }
    void Disconnect() override {}
    int PingInterval() const override { return 1000; }
    // Delivers all frames in one call, in the order they were sealed. It leaves `frames` as it
    // was, so a second call would try to open the same bodies again; ClientReceive calls it once
    // per client.
    void Service() override {
        for (const Bytes& body : frames) {
            Frame frame = DecodeFrame(channel_.Open(body));
            listener_.OnEvent({.code = frame.code, .parameters = std::move(frame.parameters)});
        }
    }

    std::vector<Bytes> frames;

  private:
    IPeerListener& listener_;
    SecureChannel channel_;
};

constexpr std::size_t kEventBatch = 4096;

// Each pass builds new channels, a new client and 4096 sealed frames while the timer is paused,
// and times a single Service call, which opens, decodes and queues them all.
void ClientReceive(benchmark::State& state) {
    SpawnEvent spawn(11, 2, 3, 40, 1, 0, 5, 6);
    const Bytes parameters = WireBytes::Write(MessageCatalogue::WriteEvent(spawn));
    const Bytes frame = EncodeFrame({.kind = FrameKind::Event, .code = 1, .parameters = parameters});
    NoListener listener;
    std::int64_t events = 0;
    double queueBytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ChannelPair channels = MakeChannels();
        // The client owns the peer; the factory keeps this plain pointer so that the frames can be
        // added afterwards. It is valid only until client.reset() below.
        SealedFramesPeer* peer = nullptr;
        auto client = std::make_unique<PhotonClient>(
            listener,
            [&](IPeerListener& callbacks, Transport) {
                auto made = std::make_unique<SealedFramesPeer>(callbacks, channels.client);
                peer = made.get();
                return made;
            },
            false);
        for (std::size_t i = 0; i < kEventBatch; ++i) {
            peer->frames.push_back(channels.server.Seal(frame));
        }
        // Read after the frames are sealed and stored, so their memory is in both readings and
        // cancels out of the difference.
        const std::size_t heapBefore = mallinfo2().uordblks;
        // Flips Callgrind's collection, and the second flip after Service restores it, so the
        // set-up and the clean-up are kept apart from the measured call. Outside valgrind it has
        // no effect.
        CALLGRIND_TOGGLE_COLLECT;
        state.ResumeTiming();
        client->Service();
        state.PauseTiming();
        CALLGRIND_TOGGLE_COLLECT;
        // One queued action is expected for each frame; any other number stops the benchmark with
        // an error, as the time per event would then be wrong.
        if (client->QueuedActions() != kEventBatch) {
            state.SkipWithError("events were lost on the way to the queue");
            break;
        }
        // The sealed frames stay with the peer: what the heap grew by is the queue's.
        queueBytes = static_cast<double>(mallinfo2().uordblks) - static_cast<double>(heapBefore);
        // The events add up over all passes, while queueBytes keeps the last pass only and is
        // therefore divided by one batch at the end: a growth of 409600 bytes would give 100 bytes
        // per event.
        events += kEventBatch;
        // Frees the client and its full queue while the timer is still paused.
        client.reset();
        state.ResumeTiming();
    }
    // The dump's label carries the number of events, so that the instructions counted can be
    // divided by it.
    const std::string label = "ClientReceive/small_events_queued items=" + std::to_string(events);
    CALLGRIND_DUMP_STATS_AT(label.c_str());
    state.SetItemsProcessed(events);
    state.counters["queue bytes/event"] = queueBytes / static_cast<double>(kEventBatch);
    state.counters["sealed bytes/event"] = static_cast<double>(frame.size() + SecureChannel::kOverhead);
}

// The initialiser of this constant runs before main, so the benchmarks are registered by the time
// they are run.
const bool registered = [] {
    using BenchSupport::Register;
    benchmark::RegisterBenchmark("ClientReceive/small_events_queued", ClientReceive);
    Register(
        "Sealing/one_round_trip", [] { return std::make_unique<Sealing>(); },
        [](auto& f) {
            benchmark::DoNotOptimize(f->RoundTrip().data());
            return std::int64_t{1};
        });
    // Generic over the fixture: the three contenders share no base class, only a RoundTrip method
    // of the same form.
    const auto roundTrip = [](auto& f) { return f->RoundTrip(); };
    Register(
        "RoundTrip/tcp_ours_waiting", [] { return std::make_unique<OurRoundTrip>(Transport::Tcp, true); },
        roundTrip)
        ->UseRealTime();
    Register(
        "RoundTrip/tcp_plain_asio_blocking_echo", [] { return std::make_unique<AsioRoundTrip>(true); },
        roundTrip)
        ->UseRealTime();
    Register(
        "RoundTrip/udp_ours_waiting", [] { return std::make_unique<OurRoundTrip>(Transport::Udp, true); },
        roundTrip)
        ->UseRealTime();
    // The count is 50, taken by ENet as milliseconds, so this echo blocks for as long at most as
    // our own waiting peer.
    Register(
        "RoundTrip/udp_plain_enet_blocking_echo",
        [] { return std::make_unique<EnetRoundTrip>(kWaitPeriod.count()); }, roundTrip)
        ->UseRealTime();
    // Spinning waits make instruction counts meaningless, and valgrind runs one thread at a time.
    if (RUNNING_ON_VALGRIND) {
        // Under valgrind only the receive, the sealing and the four waiting round trips are
        // registered.
        return true;
    }
    Register(
        "RoundTrip/tcp_ours_sealed", [] { return std::make_unique<OurRoundTrip>(Transport::Tcp, false); },
        roundTrip)
        ->UseRealTime();
    Register(
        "RoundTrip/tcp_plain_asio_echo", [] { return std::make_unique<AsioRoundTrip>(false); }, roundTrip)
        ->UseRealTime();
    Register(
        "RoundTrip/udp_ours_sealed", [] { return std::make_unique<OurRoundTrip>(Transport::Udp, false); },
        roundTrip)
        ->UseRealTime();
    // A wait of 0 makes each service call return at once, so both ENet sides spin.
    Register(
        "RoundTrip/udp_plain_enet_echo", [] { return std::make_unique<EnetRoundTrip>(0); }, roundTrip)
        ->UseRealTime();
    return true;
}();

}  // namespace

}  // namespace BrasskeepServer::Bench
