/*
 * Checks that BinaryWriter and BinaryReader agree on one byte layout: what the writer puts in its
 * buffer, the reader takes back in the same order until nothing is left. Numbers are little-endian
 * and strings carry a seven-bit encoded length in front. The later tests hand the reader prepared
 * bytes and pin which exception it throws, EndOfStreamException when the data runs out and
 * FormatException when a number is malformed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/io/binary_reader.h"
#include "foundation/io/binary_writer.h"

namespace BrasskeepServer {
namespace {

TEST(BinaryIo, RoundTripsEveryWidthLittleEndian) {
    BinaryWriter w;
    w.WriteInt32(0x01020304);
    w.WriteInt16(-2);
    w.WriteInt64(-5);
    w.WriteSingle(1.5f);
    w.WriteDouble(-0.25);
    w.WriteBoolean(true);
    w.WriteString("héllo");
    const std::vector<std::uint8_t> bytes = w.Take();
    EXPECT_EQ(bytes[0], 0x04);
    EXPECT_EQ(bytes[3], 0x01);

    BinaryReader r(bytes);
    EXPECT_EQ(r.ReadInt32(), 0x01020304);
    EXPECT_EQ(r.ReadInt16(), -2);
    EXPECT_EQ(r.ReadInt64(), -5);
    EXPECT_EQ(r.ReadSingle(), 1.5f);
    EXPECT_EQ(r.ReadDouble(), -0.25);
    EXPECT_TRUE(r.ReadBoolean());
    EXPECT_EQ(r.ReadString(), "héllo");
    EXPECT_TRUE(r.AtEnd());
}

TEST(BinaryIo, StringLengthIsSevenBitPrefixOfUtf8Bytes) {
    struct Case {
        std::size_t length;
        std::vector<std::uint8_t> prefix;
    };
    // Seven bits go into each prefix byte, lowest first, with 0x80 set while more follow: 200
    // becomes 0x48 | 0x80 = 0xC8, then 200 >> 7 = 1. The lengths 127 and 128 sit on either side of
    // the step to a second byte.
    for (const Case& c : {Case{0, {0x00}}, Case{127, {0x7F}}, Case{128, {0x80, 0x01}},
                          Case{200, {0xC8, 0x01}}, Case{16384, {0x80, 0x80, 0x01}}}) {
        BinaryWriter w;
        w.WriteString(std::string(c.length, 'x'));
        const auto& bytes = w.Bytes();
        ASSERT_EQ(bytes.size(), c.prefix.size() + c.length) << c.length;
        EXPECT_TRUE(std::equal(c.prefix.begin(), c.prefix.end(), bytes.begin())) << c.length;
        BinaryReader r(bytes);
        EXPECT_EQ(r.ReadString().size(), c.length);
    }
}

TEST(BinaryIo, ShortInputThrowsEndOfStream) {
    const std::vector<std::uint8_t> three = {1, 2, 3};
    BinaryReader r(three);
    EXPECT_THROW(r.ReadInt32(), EndOfStreamException);

    // A string claiming more bytes than remain fails before allocating them.
    const std::vector<std::uint8_t> claim = {0xFF, 0xFF, 0xFF, 0xFF, 0x07, 'a'};
    // The five prefix bytes decode to 0x7FFFFFFF, with a single byte left behind them.
    BinaryReader s(claim);
    EXPECT_THROW(s.ReadString(), EndOfStreamException);
}

TEST(BinaryIo, OverlongSevenBitIntegerIsAFormatError) {
    // Five groups of seven bits already cover 32 bits, so a fifth byte that still announces
    // another is malformed.
    const std::vector<std::uint8_t> bytes = {0x80, 0x80, 0x80, 0x80, 0x80, 0x01};
    BinaryReader r(bytes);
    EXPECT_THROW(r.Read7BitEncodedInt(), FormatException);
}

TEST(BinaryIo, RequireElementsRejectsCountsBeyondTheBytesLeft) {
    const std::vector<std::uint8_t> bytes(8);
    BinaryReader r(bytes);
    EXPECT_NO_THROW(r.RequireElements(2, 4));
    EXPECT_THROW(r.RequireElements(3, 4), EndOfStreamException);
    EXPECT_THROW(r.RequireElements(-1, 4), FormatException);
    // In 32 bits this product would wrap to -4 and seem to fit, yet it must count as too long.
    EXPECT_THROW(r.RequireElements(0x7FFFFFFF, 4), EndOfStreamException);
}

}  // namespace
}  // namespace BrasskeepServer
