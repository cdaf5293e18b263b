#pragma once
// Little-endian reader over a byte buffer, in the layout of the game's binary files: fixed-width
// integers and floats, and strings as a 7-bit length prefix followed by UTF-8 bytes.
// Every read checks the bytes left; running out throws EndOfStreamException and never reads past
// the buffer, so a damaged file can make no read allocate more than the file holds.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/core/format_exception.h"

namespace BrasskeepServer {

class EndOfStreamException : public std::runtime_error {
  public:
    EndOfStreamException() : std::runtime_error("Unable to read beyond the end of the stream.") {}
};

class BinaryReader {
  public:
    explicit BinaryReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    // The reads every table record makes are in line.
    std::uint8_t ReadByte() { return *Take(1); }
    bool ReadBoolean() { return ReadByte() != 0; }
    std::int16_t ReadInt16();
    std::int32_t ReadInt32() {
        std::int32_t value;
        std::memcpy(&value, Take(sizeof value), sizeof value);
        return value;
    }
    std::int64_t ReadInt64();
    float ReadSingle();
    double ReadDouble();
    std::int32_t Read7BitEncodedInt() {
        // One byte for every length and count below 128.
        if (position_ < bytes_.size() && bytes_[position_] < 0x80) {
            return bytes_[position_++];
        }
        return Read7BitEncodedIntLong();
    }
    std::string ReadString();
    // The same bytes as ReadString, as a view into the reader's buffer (valid as long as it is).
    std::string_view ReadStringView() {
        const std::int32_t length = Read7BitEncodedInt();
        if (length < 0) {
            ThrowBadStringLength(length);
        }
        const std::uint8_t* start = Take(static_cast<std::size_t>(length));
        return std::string_view(reinterpret_cast<const char*>(start), static_cast<std::size_t>(length));
    }
    std::vector<std::uint8_t> ReadBytes(std::size_t count);

    // Checks that `count` elements of `elementSize` bytes each can still be read; call before
    // sizing a container from a count read off the stream. A negative count throws FormatException.
    void RequireElements(std::int64_t count, std::size_t elementSize) const;

    std::size_t Position() const { return position_; }
    std::size_t Remaining() const { return bytes_.size() - position_; }
    bool AtEnd() const { return position_ == bytes_.size(); }

  private:
    const std::uint8_t* Take(std::size_t count) {
        if (count > Remaining()) {
            Exhaust();
        }
        const std::uint8_t* start = bytes_.data() + position_;
        position_ += count;
        return start;
    }
    // Moves to the end and throws EndOfStreamException.
    [[noreturn]] void Exhaust();
    std::int32_t Read7BitEncodedIntLong();
    [[noreturn]] static void ThrowBadStringLength(std::int32_t length);

    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

}  // namespace BrasskeepServer
