#pragma once
// The frames a connection carries, and how a byte stream is cut into them.
//
// A frame body starts with its kind. Before the key exchange only the two hello frames travel in
// the clear; after it every frame body travels sealed (secure_channel.h) and opens to one of the
// other kinds. Over TCP each body is preceded by its length (4 bytes, little-endian), which is
// checked against the connection's cap before anything is allocated for it; over UDP a datagram
// of the reliable channel is one body.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

#include "platform/net/net_types.h"

namespace Platform::Net {

// A frame that breaks its layout, or is longer than the cap.
class FrameError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

enum class FrameKind : std::uint8_t {
    Request = 1,
    Response = 2,
    Event = 3,
    Ping = 4,
    Pong = 5,
    // The sender is closing; `status` is what the other side reports.
    Goodbye = 6,
    ClientHello = 0x10,
    ServerHello = 0x11,
};

struct Frame {
    FrameKind kind = FrameKind::Ping;
    std::uint8_t code = 0;
    std::int16_t returnCode = 0;
    std::string debugMessage{};
    // Parameters of an operation; the key material of a hello frame.
    Bytes parameters{};
    std::uint16_t status = 0;

    friend bool operator==(const Frame&, const Frame&) = default;
};

Bytes EncodeFrame(const Frame& frame);
// Throws FrameError for an unknown kind or a cut body.
Frame DecodeFrame(std::span<const std::uint8_t> body);

constexpr std::size_t kFrameHeaderBytes = 4;

// Cuts a TCP byte stream into frame bodies.
class StreamFramer {
  public:
    explicit StreamFramer(std::size_t maxFrameBytes) : maxFrameBytes_(maxFrameBytes) {}

    // The length header followed by the body.
    static Bytes Prefix(std::span<const std::uint8_t> body);

    void Feed(std::span<const std::uint8_t> bytes);
    // The next whole body, if one has arrived; throws FrameError for an empty body or one above
    // the cap, as soon as its header is read.
    std::optional<Bytes> Next();

  private:
    std::size_t maxFrameBytes_;
    Bytes buffer_;
    std::size_t consumed_ = 0;
};

}  // namespace Platform::Net
