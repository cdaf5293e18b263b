/*
 * Appends raw bytes, 7-bit encoded integers and length-prefixed strings to the end of the buffer.
 */
#include "foundation/io/binary_writer.h"

#include <bit>
#include <cstring>
#include <stdexcept>

namespace BrasskeepServer {

static_assert(std::endian::native == std::endian::little, "the file formats are little-endian");

void BinaryWriter::Append(const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + size);
}

void BinaryWriter::Write7BitEncodedInt(std::int32_t value) {
    // Unsigned, so the shift brings in zeros and a negative value ends after five bytes. 300
    // becomes 0xAC, then 0x02.
    auto v = static_cast<std::uint32_t>(value);
    while (v >= 0x80) {
        bytes_.push_back(static_cast<std::uint8_t>(v | 0x80));
        v >>= 7;
    }
    bytes_.push_back(static_cast<std::uint8_t>(v));
}

void BinaryWriter::WriteString(std::string_view value) {
    // Checked before anything is appended, since the prefix is a signed 32-bit length.
    if (value.size() > 0x7FFFFFFF) {
        throw std::length_error("String too long for the binary format");
    }
    Write7BitEncodedInt(static_cast<std::int32_t>(value.size()));
    Append(value.data(), value.size());
}

}  // namespace BrasskeepServer
