/*
 * Runs the handshake in memory, with no sockets: a client's hello goes to the server's answer, and
 * the reply goes back to the client, which leaves a channel at each end. The channel tests then
 * seal frames at one end and open them at the other, where a frame must arrive unchanged and in
 * its turn. The remaining tests cover refusals during the handshake, on either side, and keys
 * passing through hex.
 */
#include "platform/net/secure_channel.h"

#include <gtest/gtest.h>

namespace Platform::Net {
namespace {

struct Pair {
    SecureChannel client;
    SecureChannel server;
};

// Hello and Finish must come from the same ClientHandshake, since the reply answers that hello.
// The server's channel is ready as soon as it answers, the client's only after Finish.
Pair Exchange(const ServerIdentity& identity) {
    const ClientHandshake client(identity.publicKey, "Game");
    ServerHandshake::Result answer = ServerHandshake::Answer(identity, client.Hello());
    EXPECT_EQ(answer.applicationName, "Game");
    return {client.Finish(answer.reply), answer.channel};
}

TEST(SecureChannel, BothDirectionsOpenWhatTheOtherSideSealed) {
    Pair pair = Exchange(ServerIdentity::Generate());
    const Bytes up = {1, 2, 3};
    const Bytes down = {4, 5};
    // Repeating the round shows that both directions stay in step after their first frame.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pair.server.Open(pair.client.Seal(up)), up);
        EXPECT_EQ(pair.client.Open(pair.server.Seal(down)), down);
    }
}

TEST(SecureChannel, AChangedReplayedOrSkippedFrameFailsToOpen) {
    struct Case {
        const char* name;
        void (*spoil)(std::vector<Bytes>& frames);
    };
    const Case cases[] = {
        {"flipped byte", [](std::vector<Bytes>& f) { f[0][3] ^= 0x01; }},
        {"flipped tag", [](std::vector<Bytes>& f) { f[0].back() ^= 0x80; }},
        {"cut", [](std::vector<Bytes>& f) { f[0].resize(SecureChannel::kOverhead - 1); }},
        {"replayed", [](std::vector<Bytes>& f) { f[1] = f[0]; }},
        {"skipped",
         [](std::vector<Bytes>& f) {
             // The frame of 8s now arrives first, while the receiver still expects the frame of
             // 9s.
             f.erase(f.begin());
             f.push_back({});
         }},
        {"reflected", [](std::vector<Bytes>&) {}},
    };
    for (const Case& c : cases) {
        Pair pair = Exchange(ServerIdentity::Generate());
        // This case's spoil changes nothing; the server sealing the frames it later opens is what
        // makes it fail.
        const bool reflected = std::string_view(c.name) == "reflected";
        SecureChannel& sender = reflected ? pair.server : pair.client;
        // A braced list is evaluated left to right, so the 9s are sealed before the 8s.
        std::vector<Bytes> frames = {sender.Seal(Bytes{9, 9, 9, 9}), sender.Seal(Bytes{8, 8, 8, 8})};
        c.spoil(frames);
        // A reflected frame is one of the server's own, sent back to it.
        SecureChannel& receiver = pair.server;
        // A failure at either frame counts: in the replayed case the first opens and its copy must
        // throw.
        bool failed = false;
        for (const Bytes& frame : frames) {
            try {
                receiver.Open(frame);
            } catch (const HandshakeError&) {
                failed = true;
                break;
            }
        }
        EXPECT_TRUE(failed) << c.name;
    }
}

TEST(ClientHandshake, RefusesAServerWithoutThePinnedKey) {
    const ServerIdentity pinned = ServerIdentity::Generate();
    const ServerIdentity impostor = ServerIdentity::Generate();
    const ClientHandshake client(pinned.publicKey, "Game");
    const ServerHandshake::Result answer = ServerHandshake::Answer(impostor, client.Hello());
    // The impostor answers without error; the refusal comes from the client, in Finish.
    EXPECT_THROW(client.Finish(answer.reply), HandshakeError);

    // The signature covers the application name: a reply made for another name does not pass.
    const ClientHandshake other(pinned.publicKey, "Other");
    EXPECT_THROW(other.Finish(ServerHandshake::Answer(pinned, client.Hello()).reply), HandshakeError);
}

TEST(ServerHandshake, RefusesDamagedHellos) {
    const ServerIdentity identity = ServerIdentity::Generate();
    Bytes hello = ClientHandshake(identity.publicKey, "Game").Hello();
    // Three truncated bodies, then three whole copies that the lines below damage by index, 3 to
    // 5.
    std::vector<Bytes> damaged = {{}, {0x10}, Bytes(hello.begin(), hello.end() - 1), hello, hello, hello};
    damaged[3][1] = 2;          // another version
    damaged[4].push_back('x');  // longer than its name says
    damaged[5][0] = 0x11;       // the server's kind
    for (const Bytes& body : damaged) {
        EXPECT_THROW(ServerHandshake::Answer(identity, body), HandshakeError) << body.size();
    }
}

TEST(ServerIdentity, KeysReadFromHexMatchTheirPairs) {
    const ServerIdentity identity = ServerIdentity::Generate();
    const ServerIdentity read = ServerIdentity::FromSecretHex(ToHex(identity.secretKey));
    EXPECT_EQ(read.publicKey, identity.publicKey);
    EXPECT_EQ(ParsePublicKey(ToHex(identity.publicKey)), identity.publicKey);
    // Valid hex but too short for a key; the next input fails because 'g' is no hex digit.
    EXPECT_THROW(ParsePublicKey("00"), std::invalid_argument);
    EXPECT_THROW(ParsePublicKey(std::string(64, 'g')), std::invalid_argument);
}

}  // namespace
}  // namespace Platform::Net
