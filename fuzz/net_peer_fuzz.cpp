// Frames reaching a real peer over loopback from a server that sends what it likes: before the
// key exchange, in place of the server's hello, or after a sound exchange; as a TCP byte stream
// (garbage, cut frames, lengths past the cap) or as UDP payloads, sealed or not. The peer must
// hand on exactly the responses and events of the frames that open and decode, in order, up to
// the first that does not; then end, once, without waiting for its timeout.
//
// Input: a flags byte (bit 0: UDP; bits 1-2: 0 before the exchange, 1 instead of the server's
// hello, 2 or 3 after the exchange), then records of a control byte (bit 0: sealed; bit 1: 512
// zero bytes appended), a length byte and that many bytes.

#include <enet/enet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "platform/net/frame_codec.h"
#include "platform/net/peer.h"
#include "platform/net/secure_channel.h"

namespace BrasskeepFuzz {

using namespace Platform::Net;

namespace {

using Clock = std::chrono::steady_clock;

// One limit for both sides of the test: the peer gets it as its maximum frame size, and Expected
// and ReadScript measure records against it.
constexpr std::size_t kCap = 512;
// Well below the 30 seconds the peer is given as its disconnect timeout, so a peer that only sits
// waiting for that timeout fails in ServiceUntil first.
constexpr auto kPatience = std::chrono::seconds(5);

// The order matters, since ReadScript casts the numbers 0 to 2 straight to these values.
enum class Stage : std::uint8_t { BeforeExchange, InsteadOfHello, AfterExchange };

// For a sealed record the bytes are the plaintext, sealed just before sending. The flag has effect
// only after an exchange; at the other stages there is no channel and the bytes go out as they
// are.
struct Record {
    bool sealed = false;
    Bytes bytes;
};

using Handed = std::variant<OperationResponse, EventData>;

struct Script {
    Transport transport = Transport::Tcp;
    Stage stage = Stage::BeforeExchange;
    std::vector<Record> records;
};

// The input must not be empty, because the flags byte is read unchecked. Any other truncation is
// tolerated: a missing length byte counts as zero and a short body is cut to what is left.
Script ReadScript(Input input) {
    Script script;
    script.transport = (input[0] & 1) != 0 ? Transport::Udp : Transport::Tcp;
    // Both 2 and 3 become AfterExchange. A flags byte of 7, for example, gives UDP from bit 0,
    // then 7 >> 1 = 3, which is lowered to 2.
    script.stage = static_cast<Stage>(std::min((input[0] >> 1) & 3, 2));
    for (std::size_t at = 1; at < input.size();) {
        const std::uint8_t control = input[at++];
        const std::size_t length = at < input.size() ? input[at++] : 0;
        const std::size_t taken = std::min(length, input.size() - at);
        Record record{.sealed = (control & 1) != 0,
                      .bytes = Bytes(input.begin() + static_cast<std::ptrdiff_t>(at),
                                     input.begin() + static_cast<std::ptrdiff_t>(at + taken))};
        at += taken;
        // A length byte reaches only 255, so this is what lets a record grow past the 512-byte
        // cap, up to 767 bytes.
        if ((control & 2) != 0) {
            record.bytes.resize(record.bytes.size() + 512);
        }
        // A datagram past the cap is never acknowledged, so its connection stalls until the
        // timeout; the byte stream carries lengths past the cap.
        if (script.transport == Transport::Udp) {
            // Sealing adds its overhead later, so a sealed record is trimmed further, to end at no
            // more than 512 bytes on the wire. The minimum means that resize can shorten a record
            // but not pad it.
            record.bytes.resize(
                std::min(record.bytes.size(), kCap - (record.sealed ? SecureChannel::kOverhead : 0)));
        }
        script.records.push_back(std::move(record));
    }
    return script;
}

// What the peer must hand on after a sound exchange.
std::vector<Handed> Expected(const Script& script) {
    // Walks the records as the peer should and stops at the first that must end the connection. A
    // sealed event, a sealed ping, a sealed response, some plain bytes and another sealed event
    // give two entries: the first event and the response.
    std::vector<Handed> handed;
    for (const Record& record : script.records) {
        if (!record.sealed) {
            // An empty plain record puts nothing on the wire over either transport, so the peer
            // cannot notice it. Other plain bytes do not open on the channel, and nothing from
            // there on counts.
            if (record.bytes.empty()) {
                continue;
            }
            return handed;
        }
        // Reached over TCP only, as ReadScript has already trimmed UDP records. A sealed frame of
        // exactly 512 bytes still passes.
        if (record.bytes.size() + SecureChannel::kOverhead > kCap) {
            return handed;
        }
        Frame frame;
        try {
            frame = DecodeFrame(record.bytes);
        } catch (const FrameError&) {
            return handed;
        }
        switch (frame.kind) {
            case FrameKind::Response:
                handed.emplace_back(OperationResponse{.code = frame.code,
                                                      .returnCode = frame.returnCode,
                                                      .debugMessage = frame.debugMessage,
                                                      .parameters = frame.parameters});
                break;
            case FrameKind::Event:
                handed.emplace_back(EventData{.code = frame.code, .parameters = frame.parameters});
                break;
            // Valid traffic that the listener does not hear of: it adds no entry, yet the records
            // after it still count.
            case FrameKind::Ping:
            case FrameKind::Pong:
                break;
            default:
                return handed;
        }
    }
    return handed;
}

// Any status outside these three counts as the end, a failed encryption included.
bool Ends(StatusCode status) {
    return status != StatusCode::Connected && status != StatusCode::EncryptionEstablished &&
           status != StatusCode::SendError;
}

// Checks the order of callbacks as they come, and keeps what was handed on for the comparison in
// FuzzNetPeer. Its findings are thrown from inside the peer's callbacks.
class Recorder final : public IPeerListener {
  public:
    void DebugReturn(DebugLevel, const std::string&) override {}
    void OnOperationResponse(const OperationResponse& response) override { Hand(response); }
    void OnStatusChanged(StatusCode status) override {
        // Tested before the status is stored, so the ending status itself is recorded and a second
        // one becomes a finding.
        if (ended) {
            throw FuzzFinding("The peer reported status " + std::to_string(static_cast<int>(status)) +
                              " after it ended");
        }
        statuses.push_back(status);
        ended = Ends(status);
    }
    void OnEvent(const EventData& eventData) override { Hand(eventData); }

    bool Has(StatusCode status) const {
        return std::find(statuses.begin(), statuses.end(), status) != statuses.end();
    }

    std::vector<StatusCode> statuses;
    // Responses and events share one list, so that their order relative to each other is compared
    // too.
    std::vector<Handed> handed;
    bool ended = false;

  private:
    void Hand(Handed what) {
        if (ended) {
            throw FuzzFinding("The peer handed a frame on after it ended");
        }
        handed.push_back(std::move(what));
    }
};

// Generated once per process. The peer's expected key and the servers' answers must come from the
// same identity, or a sound exchange would fail.
const ServerIdentity& Identity() {
    static const ServerIdentity identity = ServerIdentity::Generate();
    return identity;
}

// Services the peer (and `step`) until `done`; a peer that never gets there is a finding.
template <class Done, class Step>
void ServiceUntil(Peer& peer, const char* what, Done done, Step step) {
    // Every wait gets its own five seconds. The condition is tested before the clock, so one met
    // by the last step still succeeds even if the deadline has passed meanwhile.
    const Clock::time_point deadline = Clock::now() + kPatience;
    while (!done()) {
        if (Clock::now() > deadline) {
            throw FuzzFinding(std::string("The peer never got to ") + what);
        }
        peer.Service();
        step();
    }
}

// The server's end of a TCP connection: plain sockets, so that any bytes can go out.
class RawTcpServer {
  public:
    // The port is left at zero, so the system picks a free one; getsockname then reads it back,
    // which is why it has to follow bind.
    RawTcpServer() {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            listen(listener_, 4) != 0 ||
            getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
            throw std::runtime_error("net_peer: no TCP listener");
        }
        port = ntohs(address.sin_port);
    }

    // Peer and server share this thread, so each wait services the peer and moves the server's
    // side in its step. Queued bytes leave only when a step calls Pump.
    void Play(const Script& script, Peer& peer, Recorder& recorder) {
        peer.Connect("127.0.0.1:" + std::to_string(port), "Game");
        ServiceUntil(
            peer, "an accepted connection", [&] { return Accept(); }, [] {});
        ServiceUntil(
            peer, "its connection", [&] { return recorder.Has(StatusCode::Connected); }, [] {});
        std::optional<SecureChannel> channel;
        if (script.stage != Stage::BeforeExchange) {
            peer.EstablishEncryption();
            const Bytes hello = ReadFrame(peer);
            if (script.stage == Stage::AfterExchange) {
                ServerHandshake::Result answer = ServerHandshake::Answer(Identity(), hello);
                Queue(StreamFramer::Prefix(answer.reply));
                channel = answer.channel;
                ServiceUntil(
                    peer, "the exchange", [&] { return recorder.Has(StatusCode::EncryptionEstablished); },
                    [&] { Pump(); });
            }
        }
        for (const Record& record : script.records) {
            // Only sealed records get a length prefix. Plain bytes go into the stream bare, so the
            // input itself forms their prefixes, wrong or cut ones included.
            Queue(channel && record.sealed ? StreamFramer::Prefix(channel->Seal(record.bytes))
                                           : record.bytes);
        }
        ServiceUntil(
            peer, "its end", [&] { return recorder.ended; },
            [&] {
                Pump();
                // Once everything is written, the sending side is closed. This ends a peer that
                // found no fault in the records, or that still waits for the rest of a cut frame.
                if (pending_.empty() && !shut_) {
                    shutdown(connection_, SHUT_WR);
                    shut_ = true;
                }
            });
        close(connection_);
        connection_ = -1;
    }

    std::uint16_t port = 0;

  private:
    bool Accept() {
        pollfd ready{.fd = listener_, .events = POLLIN, .revents = 0};
        // Waits at most a millisecond, so that ServiceUntil soon gets back to servicing the peer,
        // whose connection is still being made.
        if (poll(&ready, 1, 1) <= 0) {
            return false;
        }
        // Nonblocking, because a recv or send that waited would stop the thread that also services
        // the peer.
        connection_ = accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        // The server outlives a single input, so bytes an earlier script left unsent must not
        // reach this connection.
        pending_.clear();
        shut_ = false;
        return connection_ >= 0;
    }

    void Queue(const Bytes& bytes) { pending_.insert(pending_.end(), bytes.begin(), bytes.end()); }

    // Writes what the socket takes and drops what the peer sent (its pongs).
    void Pump() {
        std::uint8_t scratch[4096];
        while (recv(connection_, scratch, sizeof scratch, 0) > 0) {
        }
        if (pending_.empty()) {
            return;
        }
        // Without MSG_NOSIGNAL, writing to a closed connection would raise SIGPIPE and kill the
        // process instead of returning an error.
        const ssize_t sent = send(connection_, pending_.data(), pending_.size(), MSG_NOSIGNAL);
        if (sent > 0) {
            // The socket may take only part of the queue; the rest stays for the next call.
            pending_.erase(pending_.begin(), pending_.begin() + sent);
        } else if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            // The empty queue also lets Play go on to its shutdown step.
            pending_.clear();  // the peer closed
        }
    }

    Bytes ReadFrame(Peer& peer) {
        Bytes got;
        const auto whole = [&] {
            // The size test comes first, as it guards the reads of the length bytes. The length is
            // little-endian and excludes the header: bytes 44, 1, 0, 0 mean a body of 44 + 256 =
            // 300 bytes.
            return got.size() >= kFrameHeaderBytes &&
                   got.size() ==
                       kFrameHeaderBytes + (got[0] | (got[1] << 8) | (got[2] << 16) | (got[3] << 24));
        };
        ServiceUntil(peer, "its hello", whole, [&] {
            std::uint8_t byte = 0;
            // Reading byte by byte stops exactly at the frame's end and takes nothing of what
            // follows it.
            while (!whole() && recv(connection_, &byte, 1, 0) == 1) {
                got.push_back(byte);
            }
        });
        return Bytes(got.begin() + kFrameHeaderBytes, got.end());
    }

    int listener_ = -1;
    int connection_ = -1;
    Bytes pending_;
    bool shut_ = false;
};

// The server's end over ENet's reliable channel, sending whole payloads.
class RawUdpServer {
  public:
    RawUdpServer() {
        if (enet_initialize() != 0) {
            throw std::runtime_error("net_peer: ENet did not start");
        }
        ENetAddress address{};
        enet_address_set_host(&address, "127.0.0.1");
        host_ = enet_host_create(&address, 4, 1, 0, 0);
        if (host_ == nullptr) {
            throw std::runtime_error("net_peer: no ENet host");
        }
        // Created with port zero, the host gets a free port, read back here. ENet gives it in host
        // byte order, so it needs no conversion.
        enet_socket_get_address(host_->socket, &address);
        port = address.port;
    }

    void Play(const Script& script, Peer& peer, Recorder& recorder) {
        peer.Connect("127.0.0.1:" + std::to_string(port), "Game");
        // Both ends must be ready: the peer has reported its connection, and client_ is set, which
        // the sends and the disconnect below rely on.
        ServiceUntil(
            peer, "its connection", [&] { return client_ != nullptr && recorder.Has(StatusCode::Connected); },
            [&] { Pump(); });
        std::optional<SecureChannel> channel;
        if (script.stage != Stage::BeforeExchange) {
            peer.EstablishEncryption();
            ServiceUntil(
                peer, "its hello", [&] { return received_.has_value(); }, [&] { Pump(); });
            if (script.stage == Stage::AfterExchange) {
                ServerHandshake::Result answer = ServerHandshake::Answer(Identity(), *received_);
                // No length prefix here, unlike over TCP, as ENet keeps the bounds of each
                // payload.
                Send(answer.reply);
                channel = answer.channel;
                ServiceUntil(
                    peer, "the exchange", [&] { return recorder.Has(StatusCode::EncryptionEstablished); },
                    [&] { Pump(); });
            }
        }
        for (const Record& record : script.records) {
            if (channel && record.sealed) {
                Send(channel->Seal(record.bytes));
            } else if (!record.bytes.empty()) {
                Send(record.bytes);
            }
        }
        // The delayed form disconnects only after the queued packets have gone out; an immediate
        // disconnect would drop records not yet sent.
        enet_peer_disconnect_later(client_, 0);
        ServiceUntil(
            peer, "its end", [&] { return recorder.ended; }, [&] { Pump(); });
        // The host has four peer slots and serves all UDP inputs, so each slot is freed at once,
        // without waiting for a disconnect handshake.
        for (std::size_t i = 0; i < host_->peerCount; ++i) {
            enet_peer_reset(&host_->peers[i]);
        }
        // Left set, these two would satisfy the next script's waits at once, with the old client
        // and the old hello.
        client_ = nullptr;
        received_.reset();
    }

    std::uint16_t port = 0;

  private:
    void Send(const Bytes& body) {
        // ENet copies the bytes into the packet, so the body may be a temporary. The packet is
        // only queued here; Pump sends it.
        enet_peer_send(client_, 0, enet_packet_create(body.data(), body.size(), ENET_PACKET_FLAG_RELIABLE));
    }

    void Pump() {
        ENetEvent event;
        while (enet_host_service(host_, &event, 0) > 0) {
            if (event.type == ENET_EVENT_TYPE_CONNECT) {
                client_ = event.peer;
            } else if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                // Only the first payload is kept, as the client's hello; later ones are discarded.
                if (!received_) {
                    received_ = Bytes(event.packet->data, event.packet->data + event.packet->dataLength);
                }
                enet_packet_destroy(event.packet);
            }
        }
        enet_host_flush(host_);
    }

    ENetHost* host_ = nullptr;
    ENetPeer* client_ = nullptr;
    std::optional<Bytes> received_;
};

}  // namespace

void FuzzNetPeer(Input input) {
    if (input.empty()) {
        return;
    }
    // Both servers are built on the first nonempty input, whichever transport it asks for, and
    // reused afterwards.
    static RawTcpServer tcp;
    static RawUdpServer udp;
    const Script script = ReadScript(input);
    Recorder recorder;
    {
        // The inner block destroys the peer before the checks below, while the recorder it refers
        // to still exists.
        Peer peer(recorder, {.transport = script.transport,
                             .disconnectTimeout = std::chrono::seconds(30),
                             .pingInterval = std::chrono::seconds(30),
                             .maxFrameBytes = kCap,
                             .serverKey = Identity().publicKey});
        if (script.transport == Transport::Tcp) {
            tcp.Play(script, peer, recorder);
        } else {
            udp.Play(script, peer, recorder);
        }
    }
    if (recorder.Has(StatusCode::Timeout)) {
        throw FuzzFinding("The peer waited for its timeout");
    }
    const bool established = recorder.Has(StatusCode::EncryptionEstablished);
    // The exchange must succeed exactly when the script answered the hello, so a mismatch either
    // way is a finding.
    if (established != (script.stage == Stage::AfterExchange)) {
        throw FuzzFinding(established ? "A key exchange passed without the server's signature"
                                      : "A sound key exchange failed");
    }
    // Without an exchange nothing may be handed on, whatever the records hold, even well-formed
    // frames.
    const std::vector<Handed> expected = established ? Expected(script) : std::vector<Handed>{};
    if (recorder.handed != expected) {
        throw FuzzFinding("The peer handed on " + std::to_string(recorder.handed.size()) +
                          " frames, not the " + std::to_string(expected.size()) +
                          " that opened and decoded before the first that did not");
    }
}

}  // namespace BrasskeepFuzz
