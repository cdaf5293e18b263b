// The server ends against clients on 127.0.0.1 that misbehave: clients that never read (raw TCP
// sockets, and UDP links never serviced again), and more connections than the process has
// descriptors for.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <vector>

#include "platform/core/log_sink.h"
#include "platform/net/links.h"

namespace Platform::Net {
namespace {

using namespace std::chrono_literals;

class Silent final : public LogSink {
  public:
    void Write(LogLevel, std::string_view) override {}
};

// A blocking connect, which the listening socket's backlog completes before any accept.
int ConnectRaw(std::uint16_t port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        return -1;
    }
    return fd;
}

// Polls for `length`, waiting on the links' handles as a server thread does; counts the waits
// that returned early (something ready) and hands each event to `seen`.
int PollFor(ServerLinks& links, std::chrono::milliseconds length,
            const std::function<void(const LinkEvent&)>& seen) {
    int woken = 0;
    const auto deadline = std::chrono::steady_clock::now() + length;
    while (std::chrono::steady_clock::now() < deadline) {
        std::vector<WaitHandle> handles;
        links.WaitHandles(handles);
        pollfd wait{.fd = handles.at(0).fd, .events = POLLIN, .revents = 0};
        if (poll(&wait, 1, 20) > 0) {
            ++woken;
        }
        std::vector<LinkEvent> events;
        links.Poll(events);
        for (const LinkEvent& event : events) {
            seen(event);
        }
    }
    return woken;
}

// In a child process, whose descriptor limit it lowers: four clients wait in the backlog with room
// for one more descriptor. A bounded alarm ends a server whose poll never returns.
[[noreturn]] void OutOfDescriptors() {
    alarm(10);
    bool ok = true;
    LogOutput::SetSink(std::make_unique<Silent>());
    LogOutput::Write(LogLevel::Info, "warm");
    {
        auto links = MakeServerLinks(Transport::Tcp, {.acceptBackoff = 50ms});
        const std::uint16_t port = links->Listen("127.0.0.1", 0);
        // One connection first, while descriptors are plenty: the sanitizers' checks of the paths
        // it takes need descriptors of their own the first time.
        const int first = ConnectRaw(port);
        PollFor(*links, 50ms, [&](const LinkEvent& event) {
            if (event.type == LinkEvent::Type::Connected) {
                links->Close(event.link, false);
            }
        });
        close(first);
        std::vector<int> clients;
        for (int i = 0; i < 4; ++i) {
            clients.push_back(ConnectRaw(port));
        }
        const int lowestFree = dup(0);
        close(lowestFree);
        rlimit limit{};
        getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = static_cast<rlim_t>(lowestFree + 1);
        setrlimit(RLIMIT_NOFILE, &limit);

        std::vector<std::uint32_t> accepted;
        const auto count = [&](const LinkEvent& event) {
            if (event.type == LinkEvent::Type::Connected) {
                accepted.push_back(event.link);
            }
        };
        const int woken = PollFor(*links, 400ms, count);
        // Idle connections and a resting listener: the wait sleeps.
        ok = ok && accepted.size() == 1 && woken < 40;
        // A descriptor freed (a silent connection dropped) lets the next client in.
        if (!accepted.empty()) {
            links->Close(accepted.front(), false);
        }
        PollFor(*links, 400ms, count);
        ok = ok && accepted.size() == 2;
        for (const int fd : clients) {
            close(fd);
        }
    }
    std::exit(ok ? 0 : 1);
}

TEST(TcpServerLinksDeathTest, OutOfDescriptorsTheServerRestsItsListenerAndAcceptsOnceOneIsFree) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(OutOfDescriptors(), testing::ExitedWithCode(0), "");
}

TEST(TcpServerLinks, AClientThatNeverReadsEndsOnceItsUnsentBytesPassTheBound) {
    auto links = MakeServerLinks(Transport::Tcp, {.maxUnsentBytes = 256 * 1024});
    const std::uint16_t port = links->Listen("127.0.0.1", 0);
    const int client = ConnectRaw(port);
    ASSERT_GE(client, 0);
    std::uint32_t id = 0;
    PollFor(*links, 100ms, [&](const LinkEvent& event) {
        if (event.type == LinkEvent::Type::Connected) {
            id = event.link;
        }
    });
    ASSERT_NE(id, 0U);

    // Far more than the socket buffers hold; a send past the bound is refused and ends the link.
    const Bytes answer(4096, 0x5A);
    int sent = 0;
    while (sent < 10000 && links->Send(id, answer)) {
        ++sent;
    }
    EXPECT_LT(sent, 10000);
    std::vector<LinkEvent> events;
    links->Poll(events);
    ASSERT_EQ(events.size(), 1U);
    EXPECT_EQ(events[0].type, LinkEvent::Type::Closed);
    EXPECT_EQ(events[0].link, id);
    EXPECT_EQ(events[0].status, StatusCode::SendError);
    EXPECT_FALSE(links->Send(id, answer));
    close(client);
}

TEST(UdpServerLinks, AClientThatNeverAcknowledgesEndsOnceItsUnsentBytesPassTheBound) {
    auto links = MakeServerLinks(Transport::Udp, {.maxUnsentBytes = 64 * 1024});
    const std::uint16_t port = links->Listen("127.0.0.1", 0);
    auto client = MakeClientLink(Transport::Udp, {});
    client->Connect("127.0.0.1", port);
    std::uint32_t id = 0;
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    while (id == 0 && std::chrono::steady_clock::now() < deadline) {
        std::vector<LinkEvent> ignored;
        client->Poll(ignored);
        client->Flush();
        PollFor(*links, 10ms, [&](const LinkEvent& event) {
            if (event.type == LinkEvent::Type::Connected) {
                id = event.link;
            }
        });
    }
    ASSERT_NE(id, 0U);

    // The client is never serviced again: nothing it was sent is acknowledged.
    const Bytes answer(4096, 0x5A);
    int sent = 0;
    while (sent < 1000 && links->Send(id, answer)) {
        ++sent;
        links->Flush();
    }
    EXPECT_LT(sent, 1000);
    std::vector<LinkEvent> events;
    links->Poll(events);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0].type, LinkEvent::Type::Closed);
    EXPECT_EQ(events[0].status, StatusCode::SendError);
    EXPECT_FALSE(links->Send(id, answer));
}

}  // namespace
}  // namespace Platform::Net
