/*
 * Relays UDP datagrams and TCP connections through loopback sockets and disturbs them on the way.
 * Each link's constructor resolves the server, binds its port and starts one thread, which alone
 * touches the sockets. The UDP thread passes what it receives to Schedule, which draws the faults
 * and queues the datagram, and sends what TakeDue returns. The TCP thread keeps a pair of sockets
 * and two byte buffers per connection and moves bytes between them unless stalled. Other threads
 * only change or read the fields under the state's mutex, and the loop picks changes up on its
 * next pass.
 */
#include "servers/faulty_link.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace BrasskeepServer::Servers {

namespace {

using Clock = std::chrono::steady_clock;
// The longest a loop sleeps in poll, and so roughly how late a due datagram, a stall's end or a
// stop request may be noticed when the link is idle.
constexpr std::chrono::milliseconds kPollPeriod{2};
// A reordered datagram never waits longer than this for one to overtake it.
constexpr std::chrono::milliseconds kMaxHold{50};
// Above the largest UDP payload over IPv4 (65507 bytes), so a datagram is never cut short; the TCP
// link uses it as its read size.
constexpr std::size_t kMaxDatagram = 65536;

// An owned file descriptor.
class Fd {
  public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { Close(); }
    // The source is left with -1, so just one Fd closes the descriptor. This lets clients and
    // pairs live in vectors that move their elements.
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            Close();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    void Close() {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }

  private:
    int fd_ = -1;
};

// Reads errno, so it must be called straight after the failed call, before anything else can
// change it.
[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error("Faulty link: " + what + ": " + std::strerror(errno));
}

// The loops read and accept until a call would block; on a blocking socket the link's only thread
// would hang there. The flags are read first so that the others stay as they were.
void NonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL, 0);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
        Fail("fcntl");
    }
}

sockaddr_in Resolve(const std::string& host, std::uint16_t port) {
    addrinfo hints{};
    // Asking for IPv4 alone is what makes it right to copy the first result into a sockaddr_in.
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
        throw std::runtime_error("Faulty link: cannot resolve " + host);
    }
    sockaddr_in address{};
    std::memcpy(&address, found->ai_addr, sizeof address);
    ::freeaddrinfo(found);
    address.sin_port = htons(port);
    return address;
}

// A socket bound to 127.0.0.1 on a port the system chooses.
Fd BoundLoopback(int type, std::uint16_t& port) {
    Fd fd(::socket(AF_INET, type, 0));
    if (!fd.Valid()) {
        Fail("socket");
    }
    // The port is left at 0, which asks the system for a free one; getsockname then tells which it
    // chose.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        Fail("bind");
    }
    socklen_t length = sizeof address;
    ::getsockname(fd.Get(), reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    NonBlocking(fd.Get());
    return fd;
}

// Compares the port and address only, both in network byte order, as no ordering is needed.
bool SameEndpoint(const sockaddr_in& a, const sockaddr_in& b) {
    return a.sin_port == b.sin_port && a.sin_addr.s_addr == b.sin_addr.s_addr;
}

}  // namespace

// ---- UDP

struct UdpFaultyLink::State {
    struct Datagram {
        Clock::time_point due;
        std::uint64_t order = 0;  // ties go in the order scheduled
        // Borrowed, not owned: it belongs to front or to a client's back socket. Clients are never
        // removed while the thread runs, so it stays open until the datagram is sent.
        int fd = -1;
        sockaddr_in to{};
        std::vector<std::uint8_t> bytes;
    };
    // One client: the socket that talks to the server on its behalf.
    struct Client {
        sockaddr_in address{};
        Fd back;
    };
    struct Held {
        Datagram datagram;
        Clock::time_point since;
    };

    State(std::uint64_t seed, UdpFaults f) : faults(f), random(seed) {}

    // Draws the datagram's fate and schedules what is to go. `direction` 0 is towards the server.
    void Schedule(int direction, int fd, const sockaddr_in& to, std::vector<std::uint8_t> bytes) {
        const std::lock_guard lock(mutex);
        ++counts.received;
        // The order of the draws is part of what a seed replays: loss, duplication, reordering,
        // then the jitter of each copy. A lost datagram uses one draw only, and without jitter no
        // delay is drawn, so changing the faults shifts the later draws too.
        if (random.NextDouble() < faults.loss) {
            ++counts.lost;
            return;
        }
        const bool twice = random.NextDouble() < faults.duplication;
        const bool reorder = random.NextDouble() < faults.reordering;
        const auto now = Clock::now();
        auto delay = [&] {
            const auto jitterMs = static_cast<int>(faults.jitter.count());
            return faults.latency +
                   std::chrono::milliseconds(jitterMs > 0 ? random.Next(0, jitterMs + 1) : 0);
        };
        Datagram datagram{now + delay(), nextOrder++, fd, to, bytes};
        // One slot per direction, shared by all clients, so a datagram of one client may be
        // overtaken by another's.
        std::optional<Held>& slot = held[direction];
        if (twice) {
            ++counts.duplicated;
            queue.push_back({now + delay(), nextOrder++, fd, to, bytes});
        }
        if (slot) {
            // This one overtakes the held one, which goes right behind it.
            Datagram behind = std::move(slot->datagram);
            slot.reset();
            // Taking the later due time and a new order number puts the held datagram behind this
            // one. Say it was due at 100 ms with order 0, and this one is due at 130 with order 1:
            // it becomes due at 130 with order 2, and the sort in TakeDue sends it second. A
            // reordering drawn for the overtaking datagram itself is neither applied nor counted.
            behind.due = std::max(behind.due, datagram.due);
            behind.order = nextOrder++;
            queue.push_back(std::move(datagram));
            queue.push_back(std::move(behind));
            return;
        }
        if (reorder) {
            ++counts.reordered;
            // The datagram stays out of the queue until another overtakes it or TakeDue lets it
            // go. A duplicate made above is already queued and isn't held.
            slot = Held{std::move(datagram), now};
            return;
        }
        queue.push_back(std::move(datagram));
    }

    // The datagrams that are due, in order; a datagram held too long is let go.
    std::vector<Datagram> TakeDue() {
        const std::lock_guard lock(mutex);
        const auto now = Clock::now();
        for (std::optional<Held>& slot : held) {
            // Without this the last datagram of a burst would wait forever. It keeps its due time:
            // held at 0 with a latency of 20 ms it goes at about 50 ms, but with a latency of 200
            // ms it still waits until 200.
            if (slot && now - slot->since >= kMaxHold) {
                queue.push_back(std::move(slot->datagram));
                slot.reset();
            }
        }
        std::vector<Datagram> due;
        // Datagrams not yet due move to the front and stay queued. The partition doesn't keep
        // their order, which is why the due ones are sorted afterwards by time and order number.
        auto split =
            std::partition(queue.begin(), queue.end(), [&](const Datagram& d) { return d.due > now; });
        std::move(split, queue.end(), std::back_inserter(due));
        queue.erase(split, queue.end());
        std::sort(due.begin(), due.end(), [](const Datagram& a, const Datagram& b) {
            return a.due != b.due ? a.due < b.due : a.order < b.order;
        });
        counts.sent += static_cast<std::int64_t>(due.size());
        return due;
    }

    // Guards the fields down to nextOrder, which SetFaults and Counts share with the link's
    // thread.
    mutable std::mutex mutex;
    UdpFaults faults;
    SeededRandom random;
    UdpLinkCounts counts;
    std::vector<Datagram> queue;
    std::optional<Held> held[2];
    std::uint64_t nextOrder = 0;

    // The link's thread only.
    Fd front;
    sockaddr_in server{};
    std::vector<Client> clients;
};

UdpFaultyLink::UdpFaultyLink(const std::string& serverHost, std::uint16_t serverPort, std::uint64_t seed,
                             UdpFaults faults)
    : state_(std::make_unique<State>(seed, faults)) {
    state_->server = Resolve(serverHost, serverPort);
    state_->front = BoundLoopback(SOCK_DGRAM, port_);
    // The thread holds a plain pointer to the state, so it must have ended before state_ is freed.
    thread_ = std::jthread([state = state_.get()](std::stop_token stop) {
        std::vector<std::uint8_t> buffer(kMaxDatagram);
        while (!stop.stop_requested()) {
            // Rebuilt on each pass, as a new client adds a socket.
            std::vector<pollfd> fds{{state->front.Get(), POLLIN, 0}};
            for (const State::Client& client : state->clients) {
                fds.push_back({client.back.Get(), POLLIN, 0});
            }
            ::poll(fds.data(), fds.size(), static_cast<int>(kPollPeriod.count()));
            // Empties the socket before moving on. Only a negative result ends the loop, as 0 is
            // an empty datagram, which is forwarded like the others.
            for (;;) {
                sockaddr_in from{};
                socklen_t length = sizeof from;
                const ssize_t got = ::recvfrom(state->front.Get(), buffer.data(), buffer.size(), 0,
                                               reinterpret_cast<sockaddr*>(&from), &length);
                if (got < 0) {
                    break;
                }
                auto client =
                    std::find_if(state->clients.begin(), state->clients.end(),
                                 [&](const State::Client& c) { return SameEndpoint(c.address, from); });
                // Each client gets a socket of its own towards the server, so the server sees a
                // different source port per client, and the socket a reply arrives on tells whom
                // it is for.
                if (client == state->clients.end()) {
                    std::uint16_t unused = 0;
                    state->clients.push_back({from, BoundLoopback(SOCK_DGRAM, unused)});
                    // push_back may have moved the vector's storage, so the iterator is taken
                    // again.
                    client = std::prev(state->clients.end());
                }
                state->Schedule(0, client->back.Get(), state->server, {buffer.begin(), buffer.begin() + got});
            }
            for (const State::Client& client : state->clients) {
                for (;;) {
                    const ssize_t got = ::recv(client.back.Get(), buffer.data(), buffer.size(), 0);
                    if (got < 0) {
                        break;
                    }
                    // Replies leave through front, so the client sees them come from the address
                    // it sent to.
                    state->Schedule(1, state->front.Get(), client.address,
                                    {buffer.begin(), buffer.begin() + got});
                }
            }
            for (const State::Datagram& d : state->TakeDue()) {
                ::sendto(d.fd, d.bytes.data(), d.bytes.size(), 0, reinterpret_cast<const sockaddr*>(&d.to),
                         sizeof d.to);
            }
        }
    });
}

UdpFaultyLink::~UdpFaultyLink() {
    // Assigning an empty jthread asks the loop to stop and joins it, before the state it uses is
    // destroyed.
    thread_ = {};
}

// Applies to datagrams scheduled from now on; those already queued or held keep the delay they
// drew.
void UdpFaultyLink::SetFaults(UdpFaults faults) {
    const std::lock_guard lock(state_->mutex);
    state_->faults = faults;
}

UdpLinkCounts UdpFaultyLink::Counts() const {
    const std::lock_guard lock(state_->mutex);
    return state_->counts;
}

// ---- TCP

struct TcpFaultyLink::State {
    struct Pair {
        Fd client;
        Fd server;
        // Bytes read from one side that the other hasn't taken yet; they stay here through a
        // partial write or a stall.
        std::vector<std::uint8_t> toServer;
        std::vector<std::uint8_t> toClient;
        bool clientClosed = false;
        bool serverClosed = false;
    };

    // Guards the fields down to forwarded. resets counts the requests made, and resetsDone, the
    // thread's own, is the value it last acted on.
    mutable std::mutex mutex;
    bool stalled = false;
    std::optional<Clock::time_point> stallEnds;
    std::uint64_t resets = 0;
    std::int32_t open = 0;
    std::int64_t forwarded = 0;

    // The link's thread only.
    Fd listener;
    sockaddr_in server{};
    std::vector<Pair> pairs;
    std::uint64_t resetsDone = 0;

    bool Stalled() {
        const std::lock_guard lock(mutex);
        // A timed stall is ended here, when the thread looks, and not by a timer. A stall without
        // an end has no stallEnds and lasts until Resume.
        if (stalled && stallEnds && Clock::now() >= *stallEnds) {
            stalled = false;
            stallEnds.reset();
        }
        return stalled;
    }
};

namespace {

// Ends the connection with a reset rather than an orderly close.
void Reset(Fd& fd) {
    if (!fd.Valid()) {
        return;
    }
    // Lingering switched on with a time of zero makes close drop unsent data and send a reset.
    const linger hard{1, 0};
    ::setsockopt(fd.Get(), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    fd.Close();
}

// Moves what `from` has into `pending`; false once `from` has closed or failed.
bool ReadInto(int from, std::vector<std::uint8_t>& pending, std::vector<std::uint8_t>& buffer) {
    for (;;) {
        const ssize_t got = ::recv(from, buffer.data(), buffer.size(), 0);
        if (got > 0) {
            pending.insert(pending.end(), buffer.begin(), buffer.begin() + got);
            continue;
        }
        if (got == 0) {
            return false;
        }
        // Nothing to read for now, or an interrupted call, isn't a failure: the next pass tries
        // again.
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    }
}

// Writes what it can of `pending`; false when `to` has failed. Counts what went.
bool WriteFrom(int to, std::vector<std::uint8_t>& pending, std::int64_t& forwarded) {
    while (!pending.empty()) {
        // Without MSG_NOSIGNAL, writing to a connection the peer has closed would raise SIGPIPE,
        // which ends the process by default.
        const ssize_t put = ::send(to, pending.data(), pending.size(), MSG_NOSIGNAL);
        if (put < 0) {
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        }
        // Only what was accepted is removed. With 1000 bytes pending and 600 taken, 400 stay; if
        // the next send would block, the function returns true and they wait for the next pass.
        pending.erase(pending.begin(), pending.begin() + put);
        forwarded += put;
    }
    return true;
}

}  // namespace

TcpFaultyLink::TcpFaultyLink(const std::string& serverHost, std::uint16_t serverPort)
    : state_(std::make_unique<State>()) {
    state_->server = Resolve(serverHost, serverPort);
    state_->listener = BoundLoopback(SOCK_STREAM, port_);
    // Done before the thread starts, so a client may connect as soon as the constructor returns.
    if (::listen(state_->listener.Get(), 16) != 0) {
        Fail("listen");
    }
    thread_ = std::jthread([state = state_.get()](std::stop_token stop) {
        std::vector<std::uint8_t> buffer(kMaxDatagram);
        while (!stop.stop_requested()) {
            std::vector<pollfd> fds{{state->listener.Get(), POLLIN, 0}};
            ::poll(fds.data(), fds.size(), static_cast<int>(kPollPeriod.count()));
            for (;;) {
                // The listener doesn't block, so an invalid descriptor normally means that no more
                // connections wait.
                Fd accepted(::accept(state->listener.Get(), nullptr, nullptr));
                if (!accepted.Valid()) {
                    break;
                }
                Fd upstream(::socket(AF_INET, SOCK_STREAM, 0));
                // The upstream socket is still blocking here, so connect gives its final result at
                // once; both sides become non-blocking only afterwards.
                if (!upstream.Valid() ||
                    ::connect(upstream.Get(), reinterpret_cast<const sockaddr*>(&state->server),
                              sizeof state->server) != 0) {
                    Reset(accepted);  // no server: the client sees its connection refused
                    continue;
                }
                // Turns off Nagle's algorithm on both sides, so that small writes aren't held back
                // by a delay the test didn't ask for.
                const int one = 1;
                ::setsockopt(upstream.Get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                ::setsockopt(accepted.Get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                NonBlocking(accepted.Get());
                NonBlocking(upstream.Get());
                state->pairs.push_back({std::move(accepted), std::move(upstream), {}, {}, false, false});
            }
            std::uint64_t resets = 0;
            {
                const std::lock_guard lock(state->mutex);
                resets = state->resets;
            }
            // Comparing counters merges requests: two ResetAll calls between passes take resets
            // from 0 to 2, and one sweep here answers both. It runs before the stall check, so a
            // stalled link can be reset too, and bytes still pending are dropped with their pairs.
            if (resets != state->resetsDone) {
                state->resetsDone = resets;
                for (State::Pair& pair : state->pairs) {
                    Reset(pair.client);
                    Reset(pair.server);
                }
                state->pairs.clear();
            }
            std::int64_t forwarded = 0;
            // During a stall nothing is read either, so new data gathers in the system's socket
            // buffers. Connections are still accepted above and meet the same silence.
            if (!state->Stalled()) {
                for (State::Pair& pair : state->pairs) {
                    // A side marked closed isn't read again, but the bytes it sent before are
                    // still written below.
                    if (!pair.clientClosed && !ReadInto(pair.client.Get(), pair.toServer, buffer)) {
                        pair.clientClosed = true;
                    }
                    if (!pair.serverClosed && !ReadInto(pair.server.Get(), pair.toClient, buffer)) {
                        pair.serverClosed = true;
                    }
                    if (!WriteFrom(pair.server.Get(), pair.toServer, forwarded)) {
                        pair.serverClosed = true;
                    }
                    if (!WriteFrom(pair.client.Get(), pair.toClient, forwarded)) {
                        pair.clientClosed = true;
                    }
                }
                // A side that closed closes the other once what it sent has gone.
                std::erase_if(state->pairs, [](const State::Pair& pair) {
                    // If a client sends 500 bytes and closes, its pair stays until toServer is
                    // empty, over several passes if the server reads slowly. Erasing the pair then
                    // closes both sockets through Fd.
                    return (pair.clientClosed && pair.toServer.empty()) ||
                           (pair.serverClosed && pair.toClient.empty());
                });
            }
            // Published once per pass, so that the sockets are served without the lock; the public
            // counters show the state at the end of the last pass.
            const std::lock_guard lock(state->mutex);
            state->forwarded += forwarded;
            state->open = static_cast<std::int32_t>(state->pairs.size());
        }
    });
}

TcpFaultyLink::~TcpFaultyLink() {
    // As in the UDP link, the thread must end before its state is freed.
    thread_ = {};
}

void TcpFaultyLink::Stall() {
    const std::lock_guard lock(state_->mutex);
    state_->stalled = true;
    // Clears the end of an earlier timed stall, which would otherwise end this one too.
    state_->stallEnds.reset();
}

void TcpFaultyLink::Stall(std::chrono::milliseconds duration) {
    const std::lock_guard lock(state_->mutex);
    state_->stalled = true;
    // Replaces any earlier end, so a new call may shorten a stall as well as extend it.
    state_->stallEnds = Clock::now() + duration;
}

void TcpFaultyLink::Resume() {
    const std::lock_guard lock(state_->mutex);
    state_->stalled = false;
    state_->stallEnds.reset();
}

// Only records the request, as the sockets belong to the link's thread. The call returns before
// the connections have ended, and OpenConnections drops once that pass is done.
void TcpFaultyLink::ResetAll() {
    const std::lock_guard lock(state_->mutex);
    ++state_->resets;
}

std::int32_t TcpFaultyLink::OpenConnections() const {
    const std::lock_guard lock(state_->mutex);
    return state_->open;
}

std::int64_t TcpFaultyLink::BytesForwarded() const {
    const std::lock_guard lock(state_->mutex);
    return state_->forwarded;
}

}  // namespace BrasskeepServer::Servers
