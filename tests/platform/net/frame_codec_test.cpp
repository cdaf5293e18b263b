/*
 * Checks the two layers that turn bytes into frames, and the parsing of server addresses.
 * DecodeFrame works on one complete body and throws FrameError when it is damaged, while
 * StreamFramer cuts a byte stream into such bodies by their length prefix. Its Next tells a body
 * that is not complete yet, which gives nullopt, from a length that can never be accepted, which
 * throws.
 */
#include "platform/net/frame_codec.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/net/peer.h"

namespace Platform::Net {
namespace {

TEST(FrameCodec, EveryKindSurvivesARoundTrip) {
    const std::vector<Frame> frames = {
        {.kind = FrameKind::Request, .code = 13, .parameters = {1, 2, 3}},
        {.kind = FrameKind::Response, .code = 19, .returnCode = -2, .debugMessage = "no", .parameters = {9}},
        {.kind = FrameKind::Response, .code = 0},
        {.kind = FrameKind::Event, .code = 255},
        {.kind = FrameKind::Ping},
        {.kind = FrameKind::Pong},
        {.kind = FrameKind::Goodbye, .status = 1043},
        {.kind = FrameKind::ClientHello, .parameters = {1, 0, 7}},
    };
    for (const Frame& frame : frames) {
        // The comparison covers the fields a case leaves at their defaults too. The negative
        // return code and the status above 255 would show a lost sign or a lost high byte.
        EXPECT_EQ(DecodeFrame(EncodeFrame(frame)), frame) << static_cast<int>(frame.kind);
    }
}

TEST(FrameCodec, DamagedBodiesAreRefused) {
    // The first byte is the kind. In the fifth body the code is 1, the return code takes two bytes
    // and the length 5, 0 announces five characters, of which only one follows.
    const std::vector<Bytes> bodies = {
        {},                       // no kind
        {0x7F},                   // unknown kind
        {1},                      // request without its code
        {2, 1, 0},                // response cut in its return code
        {2, 1, 0, 0, 5, 0, 'a'},  // debug message longer than the body
        {4, 0},                   // ping with a tail
        {6, 0x11},                // goodbye cut in its status
    };
    for (const Bytes& body : bodies) {
        EXPECT_THROW(DecodeFrame(body), FrameError) << body.size();
    }
}

TEST(StreamFramer, CutsAStreamFedInPiecesIntoItsFrames) {
    Bytes stream = StreamFramer::Prefix(Bytes{1, 2, 3});
    const Bytes second = StreamFramer::Prefix(Bytes{4});
    stream.insert(stream.end(), second.begin(), second.end());
    StreamFramer framer(16);
    std::vector<Bytes> bodies;
    // One byte at a time is the hardest split: the length prefix itself arrives in pieces. Next is
    // asked after every byte, so the first body must appear after 4 + 3 bytes and the second after
    // another 4 + 1.
    for (const std::uint8_t b : stream) {
        framer.Feed(std::span(&b, 1));
        while (auto body = framer.Next()) {
            bodies.push_back(*body);
        }
    }
    EXPECT_EQ(bodies, (std::vector<Bytes>{{1, 2, 3}, {4}}));
}

TEST(StreamFramer, RefusesALengthAboveTheCapFromItsHeaderAlone) {
    struct Case {
        Bytes header;
        bool refused;
    };
    // The length is four bytes with the lowest first, so 17, 0, 0, 0 claims 17 bytes against a cap
    // of 16.
    const Case cases[] = {
        {{16, 0, 0, 0}, false},            // at the cap: waits for the body
        {{17, 0, 0, 0}, true},             // one above
        {{0xFF, 0xFF, 0xFF, 0xFF}, true},  // the largest a header can claim
        {{0, 0, 0, 0}, true},              // empty
    };
    for (const Case& c : cases) {
        // A new framer for each case, so that no bytes of the previous header remain. No body is
        // fed, so a refusal can come from the header alone.
        StreamFramer framer(16);
        framer.Feed(c.header);
        if (c.refused) {
            EXPECT_THROW(framer.Next(), FrameError);
        } else {
            EXPECT_EQ(framer.Next(), std::nullopt);
        }
    }
}

TEST(ParseEndpoint, ReadsHostAndPort) {
    struct Case {
        const char* address;
        std::optional<std::pair<std::string, std::uint16_t>> expected;
    };
    // The port must be all digits and lie from 1 to 65535. An IPv6 host needs brackets, which are
    // not part of the parsed host; without them the colon before the port cannot be told from the
    // others.
    const Case cases[] = {
        {"127.0.0.1:5055", std::pair{std::string("127.0.0.1"), std::uint16_t{5055}}},
        {"[::1]:80", std::pair{std::string("::1"), std::uint16_t{80}}},
        {"game.example:65535", std::pair{std::string("game.example"), std::uint16_t{65535}}},
        {"127.0.0.1", std::nullopt},
        {"127.0.0.1:", std::nullopt},
        {":5055", std::nullopt},
        {"127.0.0.1:0", std::nullopt},
        {"127.0.0.1:65536", std::nullopt},
        {"127.0.0.1:50x", std::nullopt},
        {"::1:80", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto endpoint = ParseEndpoint(c.address);
        // Ends the test on a mismatch, so that the expected value is known to exist when it is
        // read below.
        ASSERT_EQ(endpoint.has_value(), c.expected.has_value()) << c.address;
        if (endpoint) {
            EXPECT_EQ(endpoint->host, c.expected->first);
            EXPECT_EQ(endpoint->port, c.expected->second);
        }
    }
}

}  // namespace
}  // namespace Platform::Net
