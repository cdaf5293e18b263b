#pragma once
// The key exchange and the sealing of frames. Design note.
//
// The server has a long-term signing key; the client holds its public half from configuration and
// trusts nothing else (no key is learnt on first use). The client's hello carries a fresh
// exchange key and the application name; the server answers with its own fresh exchange key and a
// signature over both keys and the name. From the two exchange keys each side derives one key per
// direction, so a recorded session stays closed even if the signing key leaks later.
//
// After the exchange every frame body is sealed with an AEAD. The nonce is the frame's number in
// its direction, never sent: the transport delivers in order, so a frame that was dropped,
// replayed, reordered or changed fails to open, and a connection whose frame fails to open ends.

#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/net/net_types.h"

namespace Platform::Net {

// A hello that breaks its layout or fails its check, or a frame that fails to open.
class HandshakeError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

using PublicKey = std::array<std::uint8_t, 32>;

struct ServerIdentity {
    PublicKey publicKey{};
    std::array<std::uint8_t, 64> secretKey{};

    static ServerIdentity Generate();
    // 128 hex digits of the secret key (which holds the public half too).
    static ServerIdentity FromSecretHex(std::string_view hex);
};

// 64 hex digits; throws std::invalid_argument otherwise.
PublicKey ParsePublicKey(std::string_view hex);
std::string ToHex(std::span<const std::uint8_t> bytes);

class SecureChannel {
  public:
    SecureChannel() = default;

    Bytes Seal(std::span<const std::uint8_t> plain);
    // Throws HandshakeError when the body was not sealed by the other side as its next frame.
    Bytes Open(std::span<const std::uint8_t> sealed);

    static constexpr std::size_t kOverhead = 16;

  private:
    friend class ClientHandshake;
    friend class ServerHandshake;

    std::array<std::uint8_t, 32> receiveKey_{};
    std::array<std::uint8_t, 32> sendKey_{};
    std::uint64_t received_ = 0;
    std::uint64_t sent_ = 0;
};

class ClientHandshake {
  public:
    ClientHandshake(const PublicKey& serverKey, std::string applicationName);
    ~ClientHandshake();
    ClientHandshake(const ClientHandshake&) = delete;
    ClientHandshake& operator=(const ClientHandshake&) = delete;

    // The body of the client's hello frame.
    Bytes Hello() const;
    // Checks the server's hello body; throws HandshakeError when it is damaged or not signed by
    // the pinned key.
    SecureChannel Finish(std::span<const std::uint8_t> serverHello) const;

  private:
    PublicKey serverKey_;
    std::string applicationName_;
    std::array<std::uint8_t, 32> publicKey_{};
    std::array<std::uint8_t, 32> secretKey_{};
};

class ServerHandshake {
  public:
    struct Result {
        Bytes reply;
        SecureChannel channel;
        std::string applicationName;
    };

    // Answers a client's hello body; throws HandshakeError when it is damaged.
    static Result Answer(const ServerIdentity& identity, std::span<const std::uint8_t> clientHello);
};

}  // namespace Platform::Net
