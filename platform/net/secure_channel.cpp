/*
 * Runs the key exchange from both ends and seals the frames that follow. ClientHandshake::Hello
 * builds the first message, ServerHandshake::Answer checks it, derives the server's channel and
 * signs a reply, and ClientHandshake::Finish verifies that reply before deriving the matching
 * channel. From then on Seal and Open each advance their own counter, so both ends must handle the
 * frames of a direction in the same order. Damaged or refused peer input surfaces as
 * HandshakeError.
 */
#include "platform/net/secure_channel.h"

#include <sodium.h>

#include <cstring>
#include <mutex>
#include <stdexcept>

#include "platform/net/frame_codec.h"

namespace Platform::Net {

namespace {

// First byte of the client hello; Answer refuses any other value, so raising it shuts out older
// clients.
constexpr std::uint8_t kVersion = 1;
// Opens the signed bytes on both sides; if it differs between client and server, Finish rejects
// every signature.
constexpr std::string_view kContext = "brasskeep-net-1";
// Must stay within 255, because the hello carries the name's length in one byte.
constexpr std::size_t kMaxApplicationName = 64;

void EnsureSodium() {
    static std::once_flag once;
    std::call_once(once, [] {
        // sodium_init returns 1 when the library was already started, so only a negative result is
        // a failure. After a throw the once_flag stays unset and the next call tries again.
        if (sodium_init() < 0) {
            throw std::runtime_error("The crypto library failed to start");
        }
    });
}

// Not vector::insert: at -O3 GCC 12 wrongly finds its growth path copying out of bounds.
void Append(Bytes& out, const void* bytes, std::size_t count) {
    // The old size is kept because resize changes it, and data() is read afterwards because resize
    // may move the buffer. For that reason bytes must not point into out.
    const std::size_t at = out.size();
    out.resize(at + count);
    // An empty view may have a null pointer, which memcpy must not be given even for zero bytes.
    if (count != 0) {
        std::memcpy(out.data() + at, bytes, count);
    }
}
void Append(Bytes& out, std::span<const std::uint8_t> bytes) {
    Append(out, bytes.data(), bytes.size());
}
void Append(Bytes& out, std::string_view text) {
    Append(out, text.data(), text.size());
}

// What the server signs: both exchange keys and the application name, under our context.
Bytes Transcript(std::span<const std::uint8_t> clientKey, std::span<const std::uint8_t> serverKey,
                 std::string_view applicationName) {
    // Client and server must build identical bytes. The two keys have fixed lengths and the name
    // comes last, so no length field is needed: a 4-letter name gives 15 + 32 + 32 + 4 = 83 bytes.
    Bytes out(kContext.begin(), kContext.end());
    Append(out, clientKey);
    Append(out, serverKey);
    Append(out, applicationName);
    return out;
}

std::array<std::uint8_t, crypto_aead_chacha20poly1305_ietf_NPUBBYTES> Nonce(std::uint64_t counter) {
    // 12 bytes: four zeros, then the counter with its lowest byte first. Counter 258 puts 2 in
    // byte 4 and 1 in byte 5. Both directions start at 0, which repeats no key and nonce pair,
    // since each direction has its own key.
    std::array<std::uint8_t, crypto_aead_chacha20poly1305_ietf_NPUBBYTES> nonce{};
    for (int i = 0; i < 8; ++i) {
        nonce[4 + i] = static_cast<std::uint8_t>(counter >> (8 * i));
    }
    return nonce;
}

// Returns -1 for anything that is not a hex digit; 'b' and 'B' both give 11.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

template <std::size_t N>
std::array<std::uint8_t, N> ParseHex(std::string_view hex, const char* what) {
    // The exact length check also keeps the indexing below within the text.
    if (hex.size() != 2 * N) {
        throw std::invalid_argument(std::string(what) + " needs " + std::to_string(2 * N) + " hex digits");
    }
    std::array<std::uint8_t, N> out{};
    for (std::size_t i = 0; i < N; ++i) {
        const int high = HexDigit(hex[2 * i]);
        const int low = HexDigit(hex[2 * i + 1]);
        if (high < 0 || low < 0) {
            throw std::invalid_argument(std::string(what) + " is not hex");
        }
        // "3f" gives 3 * 16 + 15 = 63.
        out[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return out;
}

}  // namespace

ServerIdentity ServerIdentity::Generate() {
    EnsureSodium();
    ServerIdentity identity;
    crypto_sign_keypair(identity.publicKey.data(), identity.secretKey.data());
    return identity;
}

ServerIdentity ServerIdentity::FromSecretHex(std::string_view hex) {
    EnsureSodium();
    ServerIdentity identity;
    identity.secretKey = ParseHex<64>(hex, "Server secret key");
    // An Ed25519 secret key in this form carries its public key, so the single hex string is
    // enough to fill both fields.
    crypto_sign_ed25519_sk_to_pk(identity.publicKey.data(), identity.secretKey.data());
    return identity;
}

PublicKey ParsePublicKey(std::string_view hex) {
    return ParseHex<32>(hex, "Server public key");
}

std::string ToHex(std::span<const std::uint8_t> bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const std::uint8_t b : bytes) {
        // High half first, as ParseHex reads it: 0xA7 becomes "a7".
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 0xF]);
    }
    return out;
}

Bytes SecureChannel::Seal(std::span<const std::uint8_t> plain) {
    // Stops before the counter could wrap to 0 and use a nonce again under the same key.
    if (sent_ == UINT64_MAX) {
        throw HandshakeError("Nonces used up");
    }
    Bytes sealed(plain.size() + kOverhead);
    unsigned long long length = 0;
    // The number is used up by this call, so each sealed body must be sent once and in the order
    // of sealing.
    const auto nonce = Nonce(sent_++);
    // The output is the encrypted text followed by a 16-byte tag. The null arguments mean that no
    // additional data is authenticated.
    crypto_aead_chacha20poly1305_ietf_encrypt(sealed.data(), &length, plain.data(), plain.size(), nullptr, 0,
                                              nullptr, nonce.data(), sendKey_.data());
    sealed.resize(length);
    return sealed;
}

Bytes SecureChannel::Open(std::span<const std::uint8_t> sealed) {
    // A body shorter than the tag would make the subtraction below wrap round to a huge size.
    if (sealed.size() < kOverhead || received_ == UINT64_MAX) {
        throw HandshakeError("Frame failed to open");
    }
    Bytes plain(sealed.size() - kOverhead);
    unsigned long long length = 0;
    // The expected number comes from this side's count. If frame 1 is lost and frame 2 arrives, it
    // is tried with nonce 1 and fails.
    const auto nonce = Nonce(received_);
    if (crypto_aead_chacha20poly1305_ietf_decrypt(plain.data(), &length, nullptr, sealed.data(),
                                                  sealed.size(), nullptr, 0, nonce.data(),
                                                  receiveKey_.data()) != 0) {
        throw HandshakeError("Frame failed to open");
    }
    // Raised only after success, so a body that fails to open leaves the count as it was.
    ++received_;
    plain.resize(length);
    return plain;
}

ClientHandshake::ClientHandshake(const PublicKey& serverKey, std::string applicationName)
    : serverKey_(serverKey), applicationName_(std::move(applicationName)) {
    EnsureSodium();
    // Answer enforces the same limit; failing here tells the caller before anything is sent.
    if (applicationName_.size() > kMaxApplicationName) {
        throw std::invalid_argument("Application name too long");
    }
    crypto_kx_keypair(publicKey_.data(), secretKey_.data());
}

ClientHandshake::~ClientHandshake() {
    // sodium_memzero is not optimised away, as a plain memset on an object about to die may be.
    sodium_memzero(secretKey_.data(), secretKey_.size());
}

Bytes ClientHandshake::Hello() const {
    // Parameters are version, key, name length and name: 1 + 32 + 1 + 4 = 38 bytes for a 4-letter
    // name. Answer reads the same layout.
    Frame frame{.kind = FrameKind::ClientHello};
    frame.parameters.push_back(kVersion);
    Append(frame.parameters, publicKey_);
    frame.parameters.push_back(static_cast<std::uint8_t>(applicationName_.size()));
    Append(frame.parameters, applicationName_);
    return EncodeFrame(frame);
}

SecureChannel ClientHandshake::Finish(std::span<const std::uint8_t> serverHello) const {
    Frame frame;
    try {
        frame = DecodeFrame(serverHello);
    } catch (const FrameError& e) {
        throw HandshakeError(std::string("Server hello: ") + e.what());
    }
    // Exactly 32 + 64 = 96 bytes, which keeps the key and signature pointers below in range.
    if (frame.kind != FrameKind::ServerHello ||
        frame.parameters.size() != crypto_kx_PUBLICKEYBYTES + crypto_sign_BYTES) {
        throw HandshakeError("Server hello has the wrong layout");
    }
    const std::span<const std::uint8_t> serverKey(frame.parameters.data(), crypto_kx_PUBLICKEYBYTES);
    const std::uint8_t* signature = frame.parameters.data() + crypto_kx_PUBLICKEYBYTES;
    // Uses this side's own key and name rather than anything echoed by the server, so a signature
    // made for another hello does not verify.
    const Bytes transcript = Transcript(publicKey_, serverKey, applicationName_);
    // Must pass before the exchange key is used: until then nothing ties that key to the
    // configured server.
    if (crypto_sign_verify_detached(signature, transcript.data(), transcript.size(), serverKey_.data()) !=
        0) {
        throw HandshakeError("Server hello is not signed by the configured server key");
    }
    SecureChannel channel;
    // The library pairs the client's receive key with the server's send key and the reverse, so
    // both ends pass receive first, then send.
    if (crypto_kx_client_session_keys(channel.receiveKey_.data(), channel.sendKey_.data(), publicKey_.data(),
                                      secretKey_.data(), serverKey.data()) != 0) {
        throw HandshakeError("Server exchange key refused");
    }
    return channel;
}

ServerHandshake::Result ServerHandshake::Answer(const ServerIdentity& identity,
                                                std::span<const std::uint8_t> clientHello) {
    EnsureSodium();
    Frame frame;
    try {
        frame = DecodeFrame(clientHello);
    } catch (const FrameError& e) {
        throw HandshakeError(std::string("Client hello: ") + e.what());
    }
    const Bytes& p = frame.parameters;
    // The order matters: the minimum size of 34 is tested before p[0] and the length byte p[33]
    // are read. With p[33] = 4 the total must be 38, so missing and trailing bytes are both
    // refused.
    if (frame.kind != FrameKind::ClientHello || p.size() < 2 + crypto_kx_PUBLICKEYBYTES || p[0] != kVersion ||
        p.size() != 2 + crypto_kx_PUBLICKEYBYTES + std::size_t{p[1 + crypto_kx_PUBLICKEYBYTES]} ||
        p[1 + crypto_kx_PUBLICKEYBYTES] > kMaxApplicationName) {
        throw HandshakeError("Client hello has the wrong layout");
    }
    // A view into frame.parameters, so frame must stay unchanged until the transcript is built.
    const std::span<const std::uint8_t> clientKey(p.data() + 1, crypto_kx_PUBLICKEYBYTES);
    Result result;
    // Passed back as the client sent it; the comparison with the server's own setting is left to
    // the caller.
    result.applicationName.assign(p.begin() + 2 + crypto_kx_PUBLICKEYBYTES, p.end());

    std::array<std::uint8_t, crypto_kx_PUBLICKEYBYTES> publicKey{};
    std::array<std::uint8_t, crypto_kx_SECRETKEYBYTES> secretKey{};
    // A new pair for each hello, so no two connections share exchange keys.
    crypto_kx_keypair(publicKey.data(), secretKey.data());
    const int exchanged =
        crypto_kx_server_session_keys(result.channel.receiveKey_.data(), result.channel.sendKey_.data(),
                                      publicKey.data(), secretKey.data(), clientKey.data());
    // Wiped before the result is tested, so that the throwing path clears it too.
    sodium_memzero(secretKey.data(), secretKey.size());
    if (exchanged != 0) {
        throw HandshakeError("Client exchange key refused");
    }
    const Bytes transcript = Transcript(clientKey, publicKey, result.applicationName);
    std::array<std::uint8_t, crypto_sign_BYTES> signature{};
    // The length output may be null because a detached signature has a fixed size of 64 bytes.
    crypto_sign_detached(signature.data(), nullptr, transcript.data(), transcript.size(),
                         identity.secretKey.data());

    Frame reply{.kind = FrameKind::ServerHello};
    // Key first, then signature, 96 bytes in all, as Finish expects.
    reply.parameters.assign(publicKey.begin(), publicKey.end());
    Append(reply.parameters, signature);
    result.reply = EncodeFrame(reply);
    return result;
}

}  // namespace Platform::Net
