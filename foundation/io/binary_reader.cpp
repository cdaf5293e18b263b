/*
 * Holds the out-of-line half of the reader: the wider numbers, long 7-bit prefixes, owning copies
 * and error exits. Fixed-width and bulk reads go through Take, which checks the length before the
 * position moves.
 */
#include "foundation/io/binary_reader.h"

#include <bit>
#include <cstring>

namespace BrasskeepServer {

static_assert(std::endian::native == std::endian::little, "the file formats are little-endian");

// Leftover bytes are dropped: an Int32 read with 3 left ends with Remaining() at 0, so a caller
// that catches the exception can't resume mid-value.
void BinaryReader::Exhaust() {
    position_ = bytes_.size();
    throw EndOfStreamException();
}

void BinaryReader::ThrowBadStringLength(std::int32_t length) {
    throw FormatException("Invalid string length: " + std::to_string(length));
}

template <typename T>
static T Load(const std::uint8_t* p) {
    // Copied because p may be unaligned for T.
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

std::int16_t BinaryReader::ReadInt16() {
    return Load<std::int16_t>(Take(2));
}
std::int64_t BinaryReader::ReadInt64() {
    return Load<std::int64_t>(Take(8));
}
float BinaryReader::ReadSingle() {
    return Load<float>(Take(4));
}
double BinaryReader::ReadDouble() {
    return Load<double>(Take(8));
}

// The inline fast path consumed nothing, so this starts at the first byte: 0xAC 0x02 gives 44 + (2
// << 7) = 300.
std::int32_t BinaryReader::Read7BitEncodedIntLong() {
    std::uint32_t result = 0;
    for (int shift = 0; shift < 35; shift += 7) {
        const std::uint8_t b = ReadByte();
        // Four bytes fill 28 bits, so the fifth may add only 4 more and can't continue.
        if (shift == 28 && b > 0x0F) {
            break;
        }
        result |= static_cast<std::uint32_t>(b & 0x7F) << shift;
        if ((b & 0x80) == 0) {
            return static_cast<std::int32_t>(result);
        }
    }
    throw FormatException("Too many bytes in what should have been a 7 bit encoded Int32.");
}

std::string BinaryReader::ReadString() {
    return std::string(ReadStringView());
}

std::vector<std::uint8_t> BinaryReader::ReadBytes(std::size_t count) {
    const std::uint8_t* start = Take(count);
    return std::vector<std::uint8_t>(start, start + count);
}

void BinaryReader::RequireElements(std::int64_t count, std::size_t elementSize) const {
    if (count < 0) {
        throw FormatException("Invalid element count: " + std::to_string(count));
    }
    // Dividing avoids an overflowing product: with 10 bytes left and 4-byte elements, 2 fit and a
    // count of 3 throws. The position stays put.
    if (elementSize != 0 && static_cast<std::uint64_t>(count) > Remaining() / elementSize) {
        throw EndOfStreamException();
    }
}

}  // namespace BrasskeepServer
