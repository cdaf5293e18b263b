#pragma once
// The bytes of a wire dictionary, as the network carries an operation's parameters. Ours,
// little-endian, every value tagged with its kind:
//
//   dictionary: entry count (u16, at most 256), then per entry its key byte and its value
//   value:      kind byte (DataKind), then by kind: nothing (absent); 0 or 1 (bool); the number;
//               u32 length and UTF-8 bytes (string); u32 count and the elements (typed array,
//               bools as bytes); key kind, value kind, u32 count and key/value pairs of values
//               (simple dictionary); u32 count and values (object array); a dictionary
//
// The reader takes hostile bytes: every count is checked against what is left before anything is
// reserved, so what it allocates stays in proportion to its input; containers nest at most
// MAX_DEPTH deep; a repeated key, a kind outside the table, a cut value or trailing bytes fail
// with a SerializationException.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "foundation/serializer/data_dictionary.h"

namespace BrasskeepServer {

class WireBytes {
  public:
    static constexpr int MAX_DEPTH = 32;

    WireBytes() = delete;

    static std::vector<std::uint8_t> Write(const DataDictionary& data);
    static DataDictionary Read(std::span<const std::uint8_t> bytes);
};

}  // namespace BrasskeepServer
