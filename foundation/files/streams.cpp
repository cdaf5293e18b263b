/*
 * Implements reading and seeking in the in-memory stream, plus a helper that drains an input
 * stream chunk by chunk until a read returns 0.
 */
#include "foundation/files/streams.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

namespace BrasskeepServer {

std::size_t MemoryStream::Read(std::span<std::uint8_t> buffer) {
    // SetPosition refuses positions past the end, so the subtraction does not wrap. At the end it
    // gives 0, the end-of-stream answer.
    const std::size_t count = std::min(buffer.size(), bytes_.size() - position_);
    if (count > 0) {
        std::memcpy(buffer.data(), bytes_.data() + position_, count);
    }
    position_ += count;
    return count;
}

void MemoryStream::SetPosition(std::size_t position) {
    if (position > bytes_.size()) {
        throw std::out_of_range("Stream position " + std::to_string(position) + " is beyond its length " +
                                std::to_string(bytes_.size()));
    }
    position_ = position;
}

std::vector<std::uint8_t> ReadToEnd(InputStream& input) {
    std::vector<std::uint8_t> bytes;
    std::array<std::uint8_t, 4096> chunk{};
    while (const std::size_t n = input.Read(chunk)) {
        // A read may fill only part of the chunk, so just the first n bytes are appended.
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n));
    }
    return bytes;
}

}  // namespace BrasskeepServer
