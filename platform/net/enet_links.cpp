// Links over UDP with ENet: one reliable, sequenced channel. ENet refuses packets above the cap
// itself (maximumPacketSize), before it assembles them, but silently: the datagram goes
// unacknowledged, the sender retransmits it and everything behind it waits until the connection
// times out. So each datagram is looked at before ENet takes it (the host's intercept), and a
// packet announced above the cap ends its connection at once, as a TCP header above it does.

#include <enet/enet.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/core/log_sink.h"
#include "platform/net/links.h"

namespace Platform::Net {

namespace {

constexpr std::chrono::milliseconds kFlushTime{200};

void EnsureEnet() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (enet_initialize() != 0) {
            throw std::runtime_error("The UDP library failed to start");
        }
    });
}

ENetAddress MakeAddress(const std::string& host, std::uint16_t port) {
    ENetAddress address{};
    address.port = port;
    if (enet_address_set_host(&address, host.c_str()) != 0) {
        throw std::runtime_error("Unknown host " + host);
    }
    return address;
}

// The peers whose datagrams announced a packet above the cap, during one poll of `host`.
struct OverCapWatch {
    ENetHost* host = nullptr;
    std::vector<ENetPeer*> senders;
};

thread_local OverCapWatch* tWatch = nullptr;

// Installs `watch` for the length of a poll.
class WatchScope {
  public:
    explicit WatchScope(OverCapWatch& watch) : previous_(std::exchange(tWatch, &watch)) {}
    ~WatchScope() { tWatch = previous_; }
    WatchScope(const WatchScope&) = delete;
    WatchScope& operator=(const WatchScope&) = delete;

  private:
    OverCapWatch* previous_;
};

template <class T>
T ReadAt(const enet_uint8* data) {
    T value;
    std::memcpy(&value, data, sizeof value);
    return value;
}

// The packet length the command at `command` announces (0 for a command that carries none) and
// the bytes of data that follow the command.
std::pair<std::size_t, std::size_t> Announced(enet_uint8 number, const enet_uint8* command) {
    const auto whole = [command](std::size_t offset) {
        const std::size_t length = ENET_NET_TO_HOST_16(ReadAt<enet_uint16>(command + offset));
        return std::pair{length, length};
    };
    switch (number) {
        case ENET_PROTOCOL_COMMAND_SEND_RELIABLE:
            return whole(offsetof(ENetProtocolSendReliable, dataLength));
        case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE:
            return whole(offsetof(ENetProtocolSendUnreliable, dataLength));
        case ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED:
            return whole(offsetof(ENetProtocolSendUnsequenced, dataLength));
        case ENET_PROTOCOL_COMMAND_SEND_FRAGMENT:
        case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT:
            return {ENET_NET_TO_HOST_32(
                        ReadAt<enet_uint32>(command + offsetof(ENetProtocolSendFragment, totalLength))),
                    ENET_NET_TO_HOST_16(
                        ReadAt<enet_uint16>(command + offsetof(ENetProtocolSendFragment, dataLength)))};
        default:
            return {0, 0};
    }
}

// True when the datagram announces a packet above the host's cap. Reads the commands as ENet
// does and stops where ENet would; what it cannot read it leaves to ENet.
bool AnnouncesOverCap(const ENetHost& host) {
    const enet_uint8* data = host.receivedData;
    const std::size_t length = host.receivedDataLength;
    if (length < sizeof(enet_uint16)) {
        return false;
    }
    const enet_uint16 flags = ENET_NET_TO_HOST_16(ReadAt<enet_uint16>(data)) & ENET_PROTOCOL_HEADER_FLAG_MASK;
    if ((flags & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED) != 0) {
        return false;  // no compressor is installed: ENet drops it
    }
    std::size_t offset = (flags & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) != 0
                             ? sizeof(ENetProtocolHeader)
                             : offsetof(ENetProtocolHeader, sentTime);
    if (host.checksum != nullptr) {
        offset += sizeof(enet_uint32);
    }
    while (offset + sizeof(ENetProtocolCommandHeader) <= length) {
        const enet_uint8 number = data[offset] & ENET_PROTOCOL_COMMAND_MASK;
        if (number >= ENET_PROTOCOL_COMMAND_COUNT) {
            return false;
        }
        const std::size_t size = enet_protocol_command_size(number);
        if (size == 0 || offset + size > length) {
            return false;
        }
        const auto [announced, carried] = Announced(number, data + offset);
        if (announced > host.maximumPacketSize) {
            return true;
        }
        offset += size + carried;
    }
    return false;
}

// The peer a datagram came from, by the header's peer id and the sender's address.
ENetPeer* SenderOf(ENetHost& host) {
    const enet_uint16 id = ENET_NET_TO_HOST_16(ReadAt<enet_uint16>(host.receivedData)) &
                           ~(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK);
    if (id >= host.peerCount) {
        return nullptr;
    }
    ENetPeer* peer = &host.peers[id];
    return peer->state != ENET_PEER_STATE_DISCONNECTED && peer->address.host == host.receivedAddress.host &&
                   peer->address.port == host.receivedAddress.port
               ? peer
               : nullptr;
}

int ENET_CALLBACK Intercept(ENetHost* host, ENetEvent* /*event*/) {
    OverCapWatch* watch = tWatch;
    if (watch == nullptr || watch->host != host || !AnnouncesOverCap(*host)) {
        return 0;
    }
    ENetPeer* sender = SenderOf(*host);
    if (sender != nullptr &&
        std::find(watch->senders.begin(), watch->senders.end(), sender) == watch->senders.end()) {
        watch->senders.push_back(sender);
    }
    // Swallowed: ENet would refuse it anyway, unacknowledged.
    return 1;
}

// Received data waits for the poll's dispatch only within one service, which takes in up to 256
// datagrams: room for all of them beside frames being assembled, since what does not fit is
// refused unacknowledged and waits for the sender's retransmission.
void Configure(ENetHost* host, const LinkSettings& settings) {
    host->maximumPacketSize = settings.maxFrameBytes;
    host->maximumWaitingData = settings.maxFrameBytes * 4 + 256 * ENET_PROTOCOL_MAXIMUM_MTU;
    host->intercept = Intercept;
}

// Twice the link's timeout: the peer's own silence check, which knows the cause, comes first.
void SetTimeout(ENetPeer* peer, const LinkSettings& settings) {
    const auto ms = static_cast<enet_uint32>(2 * settings.timeout.count());
    enet_peer_timeout(peer, 0, ms, ms);
}

// What a server's connection has handed ENet and ENet still holds (queued, or sent and not yet
// acknowledged). Each packet owns a share of its connection's count, which ENet's release of the
// packet lowers, so the count outlives a connection closed with packets still queued.
struct Unsent {
    std::size_t bytes = 0;
};

void ENET_CALLBACK Released(ENetPacket* packet) {
    const std::unique_ptr<std::shared_ptr<Unsent>> share(
        static_cast<std::shared_ptr<Unsent>*>(packet->userData));
    packet->userData = nullptr;
    if (share) {
        (*share)->bytes -= packet->dataLength;
    }
}

bool SendOn(ENetPeer* peer, const Bytes& body, std::size_t maxFrameBytes,
            const std::shared_ptr<Unsent>& unsent = nullptr) {
    if (body.empty() || body.size() > maxFrameBytes) {
        return false;
    }
    ENetPacket* packet = enet_packet_create(body.data(), body.size(), ENET_PACKET_FLAG_RELIABLE);
    if (packet == nullptr) {
        return false;
    }
    if (unsent != nullptr) {
        packet->userData = std::make_unique<std::shared_ptr<Unsent>>(unsent).release();
        packet->freeCallback = Released;
        unsent->bytes += body.size();
    }
    if (enet_peer_send(peer, 0, packet) < 0) {
        enet_packet_destroy(packet);
        return false;
    }
    return true;
}

Bytes TakePacket(ENetPacket* packet) {
    Bytes body(packet->data, packet->data + packet->dataLength);
    enet_packet_destroy(packet);
    return body;
}

// Waits a bounded time for `peer`'s disconnect to be acknowledged, after what it still had to send.
void DisconnectGently(ENetHost* host, ENetPeer* peer) {
    enet_peer_disconnect_later(peer, 0);
    const auto deadline = std::chrono::steady_clock::now() + kFlushTime;
    ENetEvent event;
    while (std::chrono::steady_clock::now() < deadline) {
        const int got = enet_host_service(host, &event, 10);
        if (got < 0) {
            break;
        }
        if (got == 0) {
            continue;
        }
        if (event.type == ENET_EVENT_TYPE_RECEIVE) {
            enet_packet_destroy(event.packet);
        } else if (event.type == ENET_EVENT_TYPE_DISCONNECT && event.peer == peer) {
            return;
        }
    }
    enet_peer_reset(peer);
}

class EnetClientLink final : public ClientLink {
  public:
    explicit EnetClientLink(const LinkSettings& settings) : settings_(settings) {
        EnsureEnet();
        host_ = enet_host_create(nullptr, 1, 1, 0, 0);
        if (host_ == nullptr) {
            throw std::runtime_error("Could not open a UDP socket");
        }
        Configure(host_, settings_);
    }
    ~EnetClientLink() override {
        Close(false);
        enet_host_destroy(host_);
    }

    void Connect(const std::string& host, std::uint16_t port) override {
        const ENetAddress address = MakeAddress(host, port);
        peer_ = enet_host_connect(host_, &address, 1, 0);
        if (peer_ == nullptr) {
            throw std::runtime_error("Could not start a UDP connection");
        }
        SetTimeout(peer_, settings_);
    }

    bool Send(Bytes body) override { return connected_ && SendOn(peer_, body, settings_.maxFrameBytes); }

    void Close(bool flush) override {
        if (peer_ == nullptr) {
            return;
        }
        if (flush && connected_) {
            DisconnectGently(host_, peer_);
        } else {
            enet_peer_reset(peer_);
        }
        peer_ = nullptr;
        connected_ = false;
    }

    void Poll(std::vector<LinkEvent>& out) override {
        if (peer_ == nullptr) {
            return;
        }
        OverCapWatch watch{.host = host_, .senders = {}};
        const WatchScope scope(watch);
        ENetEvent event;
        for (int got = enet_host_service(host_, &event, 0); got > 0 && peer_ != nullptr;
             got = enet_host_check_events(host_, &event)) {
            switch (event.type) {
                case ENET_EVENT_TYPE_CONNECT:
                    connected_ = true;
                    out.push_back({.type = LinkEvent::Type::Connected});
                    break;
                case ENET_EVENT_TYPE_RECEIVE:
                    out.push_back({.type = LinkEvent::Type::Frame, .body = TakePacket(event.packet)});
                    break;
                case ENET_EVENT_TYPE_DISCONNECT:
                    out.push_back({.type = LinkEvent::Type::Closed,
                                   .status = connected_ ? StatusCode::DisconnectedByServer
                                                        : StatusCode::ConnectFailed});
                    peer_ = nullptr;
                    connected_ = false;
                    break;
                case ENET_EVENT_TYPE_NONE:
                    break;
            }
        }
        if (!watch.senders.empty() && peer_ != nullptr) {
            // After what arrived before it; the server hears of the end at once.
            out.push_back({.type = LinkEvent::Type::Closed, .status = StatusCode::ReceiveException});
            enet_peer_disconnect_now(peer_, 0);
            peer_ = nullptr;
            connected_ = false;
        }
    }

    void Flush() override { enet_host_flush(host_); }

    void WaitHandles(std::vector<WaitHandle>& out) override {
        if (peer_ != nullptr) {
            out.push_back({.fd = static_cast<int>(host_->socket)});
        }
    }

  private:
    LinkSettings settings_;
    ENetHost* host_ = nullptr;
    ENetPeer* peer_ = nullptr;
    bool connected_ = false;
};

class EnetServerLinks final : public ServerLinks {
  public:
    explicit EnetServerLinks(const LinkSettings& settings) : settings_(settings) { EnsureEnet(); }
    ~EnetServerLinks() override {
        if (host_ != nullptr) {
            for (auto& [id, peer] : peers_) {
                enet_peer_reset(peer);
            }
            enet_host_destroy(host_);
        }
    }

    std::uint16_t Listen(const std::string& address, std::uint16_t port) override {
        const ENetAddress bind = MakeAddress(address, port);
        // A connection past the slots is never answered and times out.
        host_ = enet_host_create(&bind, settings_.maxClients, 1, 0, 0);
        if (host_ == nullptr) {
            throw std::runtime_error("Could not listen on UDP port " + std::to_string(port));
        }
        Configure(host_, settings_);
        ENetAddress bound{};
        enet_socket_get_address(host_->socket, &bound);
        return bound.port;
    }

    bool Send(std::uint32_t link, Bytes body) override {
        const auto found = peers_.find(link);
        if (found == peers_.end()) {
            return false;
        }
        std::shared_ptr<Unsent>& unsent = unsent_[link];
        if (unsent == nullptr) {
            unsent = std::make_shared<Unsent>();
        }
        if (unsent->bytes + body.size() > settings_.maxUnsentBytes) {
            LogOutput::Write(LogLevel::Warning,
                             "A connection that does not take what is sent to it ended with " +
                                 std::to_string(unsent->bytes) + " bytes unsent");
            Close(link, false);
            deferred_.push_back(
                {.type = LinkEvent::Type::Closed, .link = link, .status = StatusCode::SendError});
            return false;
        }
        return SendOn(found->second, body, settings_.maxFrameBytes, unsent);
    }

    void Close(std::uint32_t link, bool flush) override {
        const auto found = peers_.find(link);
        if (found == peers_.end()) {
            return;
        }
        ENetPeer* peer = found->second;
        peers_.erase(found);
        unsent_.erase(link);
        peer->data = nullptr;
        // A gentle disconnect finishes in later polls, so the other connections are not held up.
        if (flush) {
            enet_peer_disconnect_later(peer, 0);
        } else {
            enet_peer_reset(peer);
        }
    }

    void Poll(std::vector<LinkEvent>& out) override {
        if (host_ == nullptr) {
            return;
        }
        std::move(deferred_.begin(), deferred_.end(), std::back_inserter(out));
        deferred_.clear();
        OverCapWatch watch{.host = host_, .senders = {}};
        const WatchScope scope(watch);
        ENetEvent event;
        // One service takes in every datagram waiting; what it queued is handed out without more
        // I/O, so that the acknowledgements leave with the answers (Flush).
        for (int got = enet_host_service(host_, &event, 0); got > 0;
             got = enet_host_check_events(host_, &event)) {
            switch (event.type) {
                case ENET_EVENT_TYPE_CONNECT: {
                    const std::uint32_t id = nextId_++;
                    SetTimeout(event.peer, settings_);
                    peers_.emplace(id, event.peer);
                    unsent_.emplace(id, std::make_shared<Unsent>());
                    event.peer->data = reinterpret_cast<void*>(static_cast<std::uintptr_t>(id));
                    std::array<char, 64> host{};
                    enet_address_get_host_ip(&event.peer->address, host.data(), host.size());
                    out.push_back({.type = LinkEvent::Type::Connected, .link = id, .from = host.data()});
                    break;
                }
                case ENET_EVENT_TYPE_RECEIVE: {
                    const std::uint32_t id = IdOf(event.peer);
                    Bytes body = TakePacket(event.packet);
                    if (id != 0) {
                        out.push_back({.type = LinkEvent::Type::Frame, .link = id, .body = std::move(body)});
                    }
                    break;
                }
                case ENET_EVENT_TYPE_DISCONNECT: {
                    const std::uint32_t id = IdOf(event.peer);
                    if (id != 0) {
                        peers_.erase(id);
                        unsent_.erase(id);
                        out.push_back({.type = LinkEvent::Type::Closed, .link = id});
                    }
                    break;
                }
                case ENET_EVENT_TYPE_NONE:
                    break;
            }
        }
        for (ENetPeer* sender : watch.senders) {
            const std::uint32_t id = IdOf(sender);
            if (id != 0) {
                peers_.erase(id);
                unsent_.erase(id);
                out.push_back(
                    {.type = LinkEvent::Type::Closed, .link = id, .status = StatusCode::ReceiveException});
            }
            sender->data = nullptr;
            enet_peer_disconnect_now(sender, 0);
        }
    }

    void Flush() override {
        if (host_ != nullptr) {
            enet_host_flush(host_);
        }
    }

    void WaitHandles(std::vector<WaitHandle>& out) override {
        if (host_ != nullptr) {
            out.push_back({.fd = static_cast<int>(host_->socket)});
        }
    }

  private:
    static std::uint32_t IdOf(const ENetPeer* peer) {
        return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(peer->data));
    }

    LinkSettings settings_;
    ENetHost* host_ = nullptr;
    std::map<std::uint32_t, ENetPeer*> peers_;
    std::map<std::uint32_t, std::shared_ptr<Unsent>> unsent_;
    std::uint32_t nextId_ = 1;
    // Closed by a send, handed out by the next poll.
    std::vector<LinkEvent> deferred_;
};

}  // namespace

std::unique_ptr<ClientLink> MakeTcpClientLink(const LinkSettings& settings);
std::unique_ptr<ServerLinks> MakeTcpServerLinks(const LinkSettings& settings);

std::unique_ptr<ClientLink> MakeClientLink(Transport transport, const LinkSettings& settings) {
    if (transport == Transport::Tcp) {
        return MakeTcpClientLink(settings);
    }
    return std::make_unique<EnetClientLink>(settings);
}

std::unique_ptr<ServerLinks> MakeServerLinks(Transport transport, const LinkSettings& settings) {
    if (transport == Transport::Tcp) {
        return MakeTcpServerLinks(settings);
    }
    return std::make_unique<EnetServerLinks>(settings);
}

}  // namespace Platform::Net
