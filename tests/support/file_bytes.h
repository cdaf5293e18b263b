#pragma once
// Expected bytes of the binary files, built readably: little-endian int32, bytes, short strings
// (one length byte), and a record entry's tag.
//
//     FileBytes().I32(2).I32(0).Str("id").U8(0).I32(5).b

#include <cstdint>
#include <string>
#include <vector>

namespace BrasskeepTest {

struct FileBytes {
    std::vector<std::uint8_t> b;

    FileBytes& U8(std::uint8_t v) {
        b.push_back(v);
        return *this;
    }
    FileBytes& I32(std::int32_t v) {
        for (int i = 0; i < 4; ++i) {
            b.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
        }
        return *this;
    }
    // Strings under 128 bytes only, so the length prefix is one byte.
    FileBytes& Str(const std::string& s) {
        U8(static_cast<std::uint8_t>(s.size()));
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
};

}  // namespace BrasskeepTest
