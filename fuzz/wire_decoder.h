#pragma once
// Builds a wire dictionary from fuzz bytes, so that the serializer's wire reader meets every value
// kind, every count and every class id a peer could send. The layout is ours and only for fuzzing:
//
//   dictionary: count byte, then per entry a key byte and a value
//   value:      kind byte (DataKind, modulo the kind count), then by kind: the little-endian
//               number; a length byte and the bytes of a string; a count byte and the elements
//               of a typed array; key kind, value kind, count and (key value, value value) pairs
//               of a simple dictionary; a count and the values of an object array; a dictionary
//
// Bytes past the end read as 0, so a cut input still decodes (to absent values and empty
// containers). Containers nest at most MAX_DEPTH deep; deeper ones decode as absent.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "foundation/serializer/data_dictionary.h"

namespace BrasskeepFuzz {

class WireDecoder {
  public:
    static constexpr int MAX_DEPTH = 6;

    explicit WireDecoder(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    BrasskeepServer::DataDictionary Dictionary(int depth = 0);
    BrasskeepServer::DataValue Value(int depth);

  private:
    std::uint8_t Byte();
    template <class T>
    T Number();
    template <class T>
    std::vector<T> Array();

    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

}  // namespace BrasskeepFuzz
