/*
 * Checks that 32-bit sums and differences wrap around at both limits, where plain signed
 * arithmetic would be undefined.
 */
#include "foundation/core/wrapping_int.h"

#include <gtest/gtest.h>

#include <limits>

namespace BrasskeepServer {
namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

TEST(WrappingInt, SumsWrapAroundAtTheLimits) {
    struct Case {
        std::int32_t a;
        std::int32_t b;
        std::int32_t sum;
        std::int32_t difference;
    };
    // Twice kMax is 2^32 - 2, which wraps to -2, and twice kMin is -2^32, which wraps to 0. The
    // expected values are themselves written without overflow.
    const Case cases[] = {
        {2, 3, 5, -1},       {kMax, 1, kMin, kMax - 1}, {kMin, -1, kMax, kMin + 1}, {kMin, 1, kMin + 1, kMax},
        {kMax, kMax, -2, 0}, {kMin, kMin, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WrappingAdd(c.a, c.b), c.sum) << c.a << " + " << c.b;
        EXPECT_EQ(WrappingSubtract(c.a, c.b), c.difference) << c.a << " - " << c.b;
    }
}

}  // namespace
}  // namespace BrasskeepServer
