#pragma once
// 32-bit integer sums that wrap around at the limits, as the peer's integer arithmetic does. They
// are worked out on unsigned values, where wrapping is defined, so they never overflow.

#include <cstdint>

namespace BrasskeepServer {

constexpr std::int32_t WrappingAdd(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

constexpr std::int32_t WrappingSubtract(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

}  // namespace BrasskeepServer
