// Links over UDP with ENet: one reliable, sequenced channel. ENet refuses packets above the cap
// itself (maximumPacketSize), before it assembles them.

#include <enet/enet.h>

#include <map>
#include <mutex>
#include <stdexcept>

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

// Received data waits for the poll's dispatch only within one service, which takes in up to 256
// datagrams: room for all of them beside frames being assembled, since what does not fit is
// refused unacknowledged and waits for the sender's retransmission.
void Configure(ENetHost* host, const LinkSettings& settings) {
    host->maximumPacketSize = settings.maxFrameBytes;
    host->maximumWaitingData = settings.maxFrameBytes * 4 + 256 * ENET_PROTOCOL_MAXIMUM_MTU;
}

// Twice the link's timeout: the peer's own silence check, which knows the cause, comes first.
void SetTimeout(ENetPeer* peer, const LinkSettings& settings) {
    const auto ms = static_cast<enet_uint32>(2 * settings.timeout.count());
    enet_peer_timeout(peer, 0, ms, ms);
}

bool SendOn(ENetPeer* peer, const Bytes& body, std::size_t maxFrameBytes) {
    if (body.empty() || body.size() > maxFrameBytes) {
        return false;
    }
    ENetPacket* packet = enet_packet_create(body.data(), body.size(), ENET_PACKET_FLAG_RELIABLE);
    if (packet == nullptr) {
        return false;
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
    static constexpr std::size_t kMaxClients = 64;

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
        host_ = enet_host_create(&bind, kMaxClients, 1, 0, 0);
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
        return found != peers_.end() && SendOn(found->second, body, settings_.maxFrameBytes);
    }

    void Close(std::uint32_t link, bool flush) override {
        const auto found = peers_.find(link);
        if (found == peers_.end()) {
            return;
        }
        ENetPeer* peer = found->second;
        peers_.erase(found);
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
                    event.peer->data = reinterpret_cast<void*>(static_cast<std::uintptr_t>(id));
                    out.push_back({.type = LinkEvent::Type::Connected, .link = id});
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
                        out.push_back({.type = LinkEvent::Type::Closed, .link = id});
                    }
                    break;
                }
                case ENET_EVENT_TYPE_NONE:
                    break;
            }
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
    std::uint32_t nextId_ = 1;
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
