// The network's readers of what a peer sends: the stream framer and frame decoder, the two hellos
// of the key exchange, the opening of sealed frames, and the parameters' wire bytes.

#include <optional>

#include "foundation/serializer/class_info.h"
#include "foundation/serializer/wire_bytes.h"
#include "fuzz/fuzz_target.h"
#include "platform/net/frame_codec.h"
#include "platform/net/secure_channel.h"

namespace BrasskeepFuzz {

using namespace Platform::Net;

namespace {

constexpr std::size_t kMaxFrameBytes = 4096;

const ServerIdentity& Identity() {
    static const ServerIdentity identity = ServerIdentity::Generate();
    return identity;
}

}  // namespace

// The first byte cuts the stream into pieces of that size (0: whole), as reads would.
void FuzzNetFrames(Input input) {
    if (input.empty()) {
        return;
    }
    const std::size_t piece = input[0] == 0 ? input.size() : input[0];
    const Input stream = input.subspan(1);
    AcceptOnly<FrameError>([&] {
        StreamFramer framer(kMaxFrameBytes);
        for (std::size_t at = 0; at < stream.size(); at += piece) {
            framer.Feed(stream.subspan(at, std::min(piece, stream.size() - at)));
            while (std::optional<Bytes> body = framer.Next()) {
                if (body->empty() || body->size() > kMaxFrameBytes) {
                    throw FuzzFinding("A frame outside the cap was cut");
                }
                AcceptOnly<FrameError>([&] {
                    if (EncodeFrame(DecodeFrame(*body)) != *body) {
                        throw FuzzFinding("A decoded frame encodes differently");
                    }
                });
            }
        }
    });
}

// The first byte picks the reader: the server's answer to a client hello, the client's check of a
// server hello, or a channel opening a sealed frame. No input may pass the last two: a forger
// holds neither the signing key nor the session keys.
void FuzzNetHandshake(Input input) {
    if (input.empty()) {
        return;
    }
    const Input body = input.subspan(1);
    switch (input[0] % 3) {
        case 0:
            AcceptOnly<HandshakeError>([&] {
                const ServerHandshake::Result result = ServerHandshake::Answer(Identity(), body);
                if (DecodeFrame(result.reply).kind != FrameKind::ServerHello ||
                    result.applicationName.size() > 64) {
                    throw FuzzFinding("An accepted hello got a malformed answer");
                }
            });
            return;
        case 1:
            AcceptOnly<HandshakeError>([&] {
                ClientHandshake(Identity().publicKey, "Game").Finish(body);
                throw FuzzFinding("A server hello passed without the server's signature");
            });
            return;
        default:
            AcceptOnly<HandshakeError>([&] {
                const ClientHandshake client(Identity().publicKey, "Game");
                SecureChannel channel =
                    client.Finish(ServerHandshake::Answer(Identity(), client.Hello()).reply);
                channel.Open(body);
                throw FuzzFinding("A frame opened that the other side never sealed");
            });
            return;
    }
}

// What the reader accepted writes back byte for byte.
void FuzzWireBytes(Input input) {
    AcceptOnly<BrasskeepServer::SerializationException>([&] {
        const BrasskeepServer::DataDictionary data = BrasskeepServer::WireBytes::Read(input);
        if (BrasskeepServer::WireBytes::Write(data) !=
            std::vector<std::uint8_t>(input.begin(), input.end())) {
            throw FuzzFinding("Wire bytes read back differ");
        }
    });
}

}  // namespace BrasskeepFuzz
