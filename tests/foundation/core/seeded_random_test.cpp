/*
 * Checks that SeededRandom repeats its sequence for a seed and keeps its results at or above the
 * lower bound and below the upper one.
 */
#include "foundation/core/seeded_random.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace BrasskeepServer {
namespace {

// Builds a fresh generator on each call, so two calls with the same seed start from the same
// state.
std::vector<int> Draws(std::uint64_t seed, int min, int max, int count) {
    SeededRandom random(seed);
    std::vector<int> values;
    for (int k = 0; k < count; ++k) {
        values.push_back(random.Next(min, max));
    }
    return values;
}

// The sequence is the transcript's: pinned, so that no compiler or library can change it.
TEST(SeededRandom, ASeedGivesOneFixedSequence) {
    EXPECT_EQ(Draws(7, 0, 100, 8), Draws(7, 0, 100, 8));
    EXPECT_NE(Draws(7, 0, 100, 8), Draws(8, 0, 100, 8));
    SeededRandom zero(0);
    // The expected value is a fixed 64-bit number reduced modulo the width of the range, 2^30, so
    // it fits an int.
    EXPECT_EQ(zero.Next(0, 1 << 30), static_cast<int>(0xE220A8397B1DCDAFULL % (1ULL << 30)));
}

TEST(SeededRandom, EveryRangeIsRespectedUpToTheWholeIntRange) {
    struct Case {
        int min;
        int max;
    };
    // The range from INT_MIN to INT_MAX is 2^32 - 1 wide, more than an int can hold; {0, 1} allows
    // only 0.
    for (const Case c : {Case{0, 1}, Case{-5, 5}, Case{INT_MIN, INT_MAX}, Case{INT_MAX - 1, INT_MAX},
                         Case{INT_MIN, INT_MIN + 1}}) {
        for (const int value : Draws(3, c.min, c.max, 200)) {
            EXPECT_GE(value, c.min);
            EXPECT_LT(value, c.max);
        }
    }
    SeededRandom random(5);
    for (int k = 0; k < 200; ++k) {
        const double value = random.NextDouble();
        EXPECT_GE(value, 0.0);
        EXPECT_LT(value, 1.0);
    }
}

}  // namespace
}  // namespace BrasskeepServer
