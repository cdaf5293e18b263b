#pragma once
// A link simulator between a client and a server on this machine: the client connects to the
// link, the link to the server, and what passes is delayed, lost, doubled, reordered, stalled or
// reset as the test chooses. Design note.
//
// - UDP (UdpFaultyLink) works per datagram: each one is lost, or sent after the latency plus a
//   jitter drawn up to its bound, and perhaps sent twice (each copy with its own delay); a
//   reordered one is held back until the next datagram of its direction has gone. The draws come
//   from a generator of the link's own, seeded by the test, so a seed replays the same faults in
//   the same order of datagrams; nothing depends on the machine's network settings.
// - TCP (TcpFaultyLink) works per connection: a stall stops moving bytes both ways for as long as
//   it lasts (the connections stay up, so the peers see silence), and a reset ends every
//   connection with a reset on both sides.
// - Each link has one thread of its own, which does all its I/O; faults may change at any moment
//   from any thread.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "foundation/core/seeded_random.h"

namespace BrasskeepServer::Servers {

struct UdpFaults {
    double loss = 0.0;         // probability per datagram, 0 to 1
    double duplication = 0.0;  // probability that a datagram goes twice
    double reordering = 0.0;   // probability that a datagram waits behind the next
    std::chrono::milliseconds latency{0};
    std::chrono::milliseconds jitter{0};  // an extra delay drawn from 0 up to this
};

struct UdpLinkCounts {
    std::int64_t received = 0;
    std::int64_t sent = 0;
    std::int64_t lost = 0;
    std::int64_t duplicated = 0;
    std::int64_t reordered = 0;
};

class UdpFaultyLink {
  public:
    // Listens on 127.0.0.1 (a port the system chooses) and forwards to the server's address.
    UdpFaultyLink(const std::string& serverHost, std::uint16_t serverPort, std::uint64_t seed,
                  UdpFaults faults = {});
    ~UdpFaultyLink();
    UdpFaultyLink(const UdpFaultyLink&) = delete;
    UdpFaultyLink& operator=(const UdpFaultyLink&) = delete;

    std::uint16_t Port() const { return port_; }
    std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
    void SetFaults(UdpFaults faults);
    UdpLinkCounts Counts() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
    std::uint16_t port_ = 0;
    std::jthread thread_;
};

class TcpFaultyLink {
  public:
    TcpFaultyLink(const std::string& serverHost, std::uint16_t serverPort);
    ~TcpFaultyLink();
    TcpFaultyLink(const TcpFaultyLink&) = delete;
    TcpFaultyLink& operator=(const TcpFaultyLink&) = delete;

    std::uint16_t Port() const { return port_; }
    std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }

    // Nothing moves until Resume, or until the duration has passed.
    void Stall();
    void Stall(std::chrono::milliseconds duration);
    void Resume();
    // Every open connection ends with a reset on both sides; later connections pass again.
    void ResetAll();
    std::int32_t OpenConnections() const;
    std::int64_t BytesForwarded() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
    std::uint16_t port_ = 0;
    std::jthread thread_;
};

}  // namespace BrasskeepServer::Servers
