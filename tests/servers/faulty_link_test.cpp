// The faulty link between plain sockets on 127.0.0.1: each UDP fault per datagram, the same seed
// giving the same faults, and the TCP stall and reset.

#include "servers/faulty_link.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace BrasskeepTest {
namespace {

using namespace BrasskeepServer::Servers;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Owns one descriptor and closes it when it goes out of scope. Copying is deleted because two
// owners would close the same number twice, and by then it might belong to another socket.
class Socket {
  public:
    // A failed ::socket leaves -1 here, which the destructor skips; the failure then shows in the
    // first call that uses the descriptor.
    explicit Socket(int type) : fd_(::socket(AF_INET, type, 0)) {}
    // Takes over a descriptor that is already open, such as one from accept. The unnamed bool only
    // tells this overload apart from the one that takes a socket type, since both are ints.
    explicit Socket(int fd, bool) : fd_(fd) {}
    ~Socket() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int Fd() const { return fd_; }

  private:
    int fd_;
};

sockaddr_in Loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

// Binding to port 0 lets the kernel pick a free port, and getsockname reads back which one, so
// tests need no fixed numbers. The result is in host byte order, as Loopback expects it.
std::uint16_t Bind(const Socket& socket) {
    sockaddr_in address = Loopback(0);
    EXPECT_EQ(::bind(socket.Fd(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ::getsockname(socket.Fd(), reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

void SendTo(const Socket& socket, std::uint16_t port, const std::string& text) {
    const sockaddr_in to = Loopback(port);
    ::sendto(socket.Fd(), text.data(), text.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

// The next datagram within the time; `from` learns its sender's port.
std::optional<std::string> Receive(const Socket& socket, std::chrono::milliseconds within,
                                   std::uint16_t* from = nullptr) {
    // The wait is done by poll, so recvfrom is only reached when there is something to read. A
    // timeout (0) and a poll error (-1) both come back as nullopt.
    pollfd fd{socket.Fd(), POLLIN, 0};
    if (::poll(&fd, 1, static_cast<int>(within.count())) <= 0) {
        return std::nullopt;
    }
    char buffer[2048];
    sockaddr_in sender{};
    socklen_t length = sizeof sender;
    const ssize_t got =
        ::recvfrom(socket.Fd(), buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&sender), &length);
    if (got < 0) {
        return std::nullopt;
    }
    if (from != nullptr) {
        *from = ntohs(sender.sin_port);
    }
    // A length of 0 still gives a string, an empty one. On a TCP socket that is an orderly close,
    // which callers can so tell from silence.
    return std::string(buffer, static_cast<std::size_t>(got));
}

// The quiet time starts again after each datagram, so this returns once none has come for that
// long, not after a fixed total.
std::vector<std::string> ReceiveAll(const Socket& socket, std::chrono::milliseconds quiet = 150ms) {
    std::vector<std::string> got;
    while (std::optional<std::string> datagram = Receive(socket, quiet)) {
        got.push_back(*datagram);
    }
    return got;
}

// The sockets must stay declared before the ports: members are initialised in declaration order,
// and Bind needs an open socket.
struct UdpEnds {
    Socket server{SOCK_DGRAM};
    Socket client{SOCK_DGRAM};
    std::uint16_t serverPort = Bind(server);
    std::uint16_t clientPort = Bind(client);
};

TEST(UdpFaultyLink, WithoutFaultsDatagramsPassBothWaysUnchanged) {
    UdpEnds ends;
    UdpFaultyLink link("127.0.0.1", ends.serverPort, 1);
    SendTo(ends.client, link.Port(), "hello");
    std::uint16_t linkSide = 0;
    EXPECT_EQ(Receive(ends.server, 1s, &linkSide), "hello");
    // The server answers the port the datagram came from, not link.Port(), as a real server would;
    // the link has to carry that back to the client.
    SendTo(ends.server, linkSide, "back");
    std::uint16_t from = 0;
    EXPECT_EQ(Receive(ends.client, 1s, &from), "back");
    EXPECT_EQ(from, link.Port());
}

// A probability of 1.0 takes chance out, so the exact arrivals can be listed whatever the seed.
// For reordering, 1 is held until 2 has passed, then 3 is held until 4 has passed, giving 2, 1, 4,
// 3.
TEST(UdpFaultyLink, EachFaultActsOnEveryDatagramAtFullProbability) {
    struct Case {
        const char* name;
        UdpFaults faults;
        std::vector<std::string> arrives;
    };
    const Case cases[] = {
        {"loss", {.loss = 1.0}, {}},
        {"duplication", {.duplication = 1.0}, {"1", "1", "2", "2", "3", "3", "4", "4"}},
        // Each held datagram waits behind the next one.
        {"reordering", {.reordering = 1.0}, {"2", "1", "4", "3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UdpEnds ends;
        UdpFaultyLink link("127.0.0.1", ends.serverPort, 7, c.faults);
        for (const char* text : {"1", "2", "3", "4"}) {
            SendTo(ends.client, link.Port(), text);
            std::this_thread::sleep_for(10ms);  // one at a time through the link
        }
        EXPECT_EQ(ReceiveAll(ends.server), c.arrives);
    }
}

TEST(UdpFaultyLink, LatencyAndJitterDelayEachDatagramWithinTheirBounds) {
    UdpEnds ends;
    UdpFaultyLink link("127.0.0.1", ends.serverPort, 3, {.latency = 120ms, .jitter = 60ms});
    for (int i = 0; i < 5; ++i) {
        const auto sent = Clock::now();
        SendTo(ends.client, link.Port(), "x");
        ASSERT_TRUE(Receive(ends.server, 1s).has_value());
        const auto took = Clock::now() - sent;
        // Jitter only ever adds to the latency, so the lower bound is the bare 120 ms. The upper
        // one is 120 + 60 + 100 = 280 ms, well under the 1 s that Receive waits, so a late
        // datagram fails on the bound.
        EXPECT_GE(took, 120ms);
        EXPECT_LT(took, 120ms + 60ms + 100ms);  // the bound, and room for a loaded machine
    }
}

TEST(UdpFaultyLink, ASeedReplaysTheSameFaultsForTheSameDatagrams) {
    // Each run builds new sockets and a new link, so the seed is the only thing two runs share.
    // The result is the numbers that survived, in order of arrival.
    auto run = [](std::uint64_t seed) {
        UdpEnds ends;
        UdpFaultyLink link("127.0.0.1", ends.serverPort, seed, {.loss = 0.5});
        for (int i = 0; i < 24; ++i) {
            SendTo(ends.client, link.Port(), std::to_string(i));
            std::this_thread::sleep_for(3ms);
        }
        return ReceiveAll(ends.server);
    };
    const std::vector<std::string> first = run(42);
    EXPECT_EQ(run(42), first);
    EXPECT_NE(run(43), first);
    // Two empty or two complete lists would also compare equal, so the run must have lost some of
    // the 24 datagrams and passed others.
    EXPECT_GT(first.size(), 0u);
    EXPECT_LT(first.size(), 24u);
}

// ---- TCP

struct TcpEnds {
    // Listening starts in the constructor because the link is built with this port. The backlog
    // lets a connection complete before Connect accepts it.
    TcpEnds() {
        sockaddr_in address = Loopback(0);
        ::bind(listener.Fd(), reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(listener.Fd(), reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        ::listen(listener.Fd(), 4);
    }
    // Connects the client to the link and takes the link's connection on the server side.
    void Connect(std::uint16_t linkPort) {
        const sockaddr_in to = Loopback(linkPort);
        ASSERT_EQ(::connect(client.Fd(), reinterpret_cast<const sockaddr*>(&to), sizeof to), 0);
        // Waiting with a limit first keeps accept from blocking the test for good if the link
        // never connects. The ASSERT macros return from the function, so Connect has to stay void.
        pollfd fd{listener.Fd(), POLLIN, 0};
        ASSERT_GT(::poll(&fd, 1, 1000), 0);
        server = std::make_unique<Socket>(::accept(listener.Fd(), nullptr, nullptr), true);
    }

    Socket listener{SOCK_STREAM};
    Socket client{SOCK_STREAM};
    std::unique_ptr<Socket> server;
    std::uint16_t port = 0;
};

std::optional<std::string> Read(const Socket& socket, std::chrono::milliseconds within) {
    return Receive(socket, within);
}

// The error a read ends with once the connection has gone; 0 for an orderly close.
int ReadError(const Socket& socket) {
    // A reset wakes poll even though only POLLIN is asked for, so recv gets to report it. -1 means
    // nothing happened within a second. Unread bytes would give 0, so read those first.
    pollfd fd{socket.Fd(), POLLIN, 0};
    if (::poll(&fd, 1, 1000) <= 0) {
        return -1;
    }
    char buffer[64];
    const ssize_t got = ::recv(socket.Fd(), buffer, sizeof buffer, 0);
    return got < 0 ? errno : 0;
}

TEST(TcpFaultyLink, BytesPassBothWaysAndAStallHoldsThemUntilItEnds) {
    TcpEnds ends;
    TcpFaultyLink link("127.0.0.1", ends.port);
    ends.Connect(link.Port());
    ::send(ends.client.Fd(), "ping", 4, 0);
    EXPECT_EQ(Read(*ends.server, 1s), "ping");
    ::send(ends.server->Fd(), "pong", 4, 0);
    EXPECT_EQ(Read(ends.client, 1s), "pong");

    link.Stall();
    std::this_thread::sleep_for(20ms);
    ::send(ends.client.Fd(), "held", 4, 0);
    EXPECT_FALSE(Read(*ends.server, 200ms).has_value());
    link.Resume();
    EXPECT_EQ(Read(*ends.server, 1s), "held");

    // This stall ends by itself. The 20 ms sleep and the 80 ms read fall within its 150 ms, so
    // nothing may arrive yet; the next read waits long enough to see the end.
    link.Stall(150ms);
    std::this_thread::sleep_for(20ms);
    ::send(ends.server->Fd(), "late", 4, 0);
    EXPECT_FALSE(Read(ends.client, 80ms).has_value());
    EXPECT_EQ(Read(ends.client, 1s), "late");
    EXPECT_EQ(link.OpenConnections(), 1);
}

TEST(TcpFaultyLink, AResetEndsBothSidesWithAResetAndLaterConnectionsPass) {
    TcpEnds ends;
    TcpFaultyLink link("127.0.0.1", ends.port);
    ends.Connect(link.Port());
    ::send(ends.client.Fd(), "ping", 4, 0);
    // Reading the bytes first shows that the link has joined both sides, and leaves nothing unread
    // that ReadError would take for an orderly close.
    ASSERT_EQ(Read(*ends.server, 1s), "ping");

    link.ResetAll();
    EXPECT_EQ(ReadError(ends.client), ECONNRESET);
    EXPECT_EQ(ReadError(*ends.server), ECONNRESET);

    // A fresh client socket is needed, as the first one's connection is gone; the listener was not
    // part of the reset and accepts again.
    Socket client(SOCK_STREAM);
    const sockaddr_in to = Loopback(link.Port());
    ASSERT_EQ(::connect(client.Fd(), reinterpret_cast<const sockaddr*>(&to), sizeof to), 0);
    pollfd fd{ends.listener.Fd(), POLLIN, 0};
    ASSERT_GT(::poll(&fd, 1, 1000), 0);
    const Socket server(::accept(ends.listener.Fd(), nullptr, nullptr), true);
    ::send(client.Fd(), "ok", 2, 0);
    EXPECT_EQ(Read(server, 1s), "ok");
}

}  // namespace
}  // namespace BrasskeepTest
