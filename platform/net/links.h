#pragma once
// The transports under a peer: TCP (standalone Asio) and UDP with a reliable sequenced channel
// (ENet). A link moves whole frame bodies and knows nothing of their content. It is not
// thread-safe: its owner calls it from one thread at a time. Poll does the I/O without blocking
// and hands out what happened since the last poll; a send may go out at once, and Flush sends
// what is still queued, with the acknowledgements of what the poll received.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/net_types.h"
#include "platform/net/waker.h"

namespace Platform::Net {

struct LinkEvent {
    enum class Type : std::uint8_t { Connected, Frame, Closed };
    Type type = Type::Frame;
    // The connection on a server; 0 on a client.
    std::uint32_t link = 0;
    Bytes body{};
    // Why a link closed, as the owner reports it.
    StatusCode status = StatusCode::Disconnected;
    // Connected on a server: the other end's address, without its port.
    std::string from{};
};

struct LinkSettings {
    std::size_t maxFrameBytes = 512 * 1024;
    std::chrono::milliseconds timeout{10000};
    // Connections a UDP server holds at once: ENet makes every slot up front and walks them all
    // at each service, so a server that needs many asks for them.
    std::size_t maxClients = 64;
    // Bytes a connection may have queued and not yet taken by its socket: past them, a peer that
    // does not read its answers ends instead of growing the server.
    std::size_t maxUnsentBytes = 4 * 1024 * 1024;
    // TCP: after a failed accept (out of descriptors) the listening socket rests this long, while
    // the open connections go on and their silence checks can free descriptors.
    std::chrono::milliseconds acceptBackoff{100};
};

class ClientLink {
  public:
    virtual ~ClientLink() = default;
    // `host` is a numeric address or a name; the outcome arrives as Connected or Closed.
    virtual void Connect(const std::string& host, std::uint16_t port) = 0;
    // False when the link cannot take the frame (not connected, or a body above the cap).
    virtual bool Send(Bytes body) = 0;
    // With `flush`, frames already sent go out first, waiting a short bounded time at most.
    virtual void Close(bool flush) = 0;
    virtual void Poll(std::vector<LinkEvent>& out) = 0;
    virtual void Flush() = 0;
    // The sockets whose readiness the next poll would act on.
    virtual void WaitHandles(std::vector<WaitHandle>& out) = 0;
};

class ServerLinks {
  public:
    virtual ~ServerLinks() = default;
    // Returns the port listened on (the one the system chose for port 0).
    virtual std::uint16_t Listen(const std::string& address, std::uint16_t port) = 0;
    virtual bool Send(std::uint32_t link, Bytes body) = 0;
    virtual void Close(std::uint32_t link, bool flush) = 0;
    virtual void Poll(std::vector<LinkEvent>& out) = 0;
    virtual void Flush() = 0;
    virtual void WaitHandles(std::vector<WaitHandle>& out) = 0;
};

std::unique_ptr<ClientLink> MakeClientLink(Transport transport, const LinkSettings& settings);
std::unique_ptr<ServerLinks> MakeServerLinks(Transport transport, const LinkSettings& settings);

}  // namespace Platform::Net
