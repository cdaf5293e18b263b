/*
 * Makes install ids as hex text from libsodium's random bytes and checks the shape of a given id,
 * but not whether Make produced it.
 */
#include "platform/device/install_id.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <mutex>
#include <stdexcept>

namespace Platform {

std::string InstallId::Make() {
    static std::once_flag once;
    // If the start fails, the exception leaves the flag unset, so the next call tries again.
    std::call_once(once, [] {
        if (sodium_init() < 0) {
            throw std::runtime_error("The crypto library failed to start");
        }
    });
    std::array<std::uint8_t, BYTES> bytes{};
    randombytes_buf(bytes.data(), bytes.size());
    static constexpr char digits[] = "0123456789abcdef";
    std::string id;
    id.reserve(2 * BYTES);
    for (const std::uint8_t b : bytes) {
        // High half first: byte 0xA7 becomes "a7".
        id.push_back(digits[b >> 4]);
        id.push_back(digits[b & 0x0F]);
    }
    return id;
}

bool InstallId::IsWellFormed(const std::string& id) {
    return id.size() == 2 * BYTES && std::all_of(id.begin(), id.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

}  // namespace Platform
