/*
 * Checks that AtomicInteger returns the value after each change, wraps at the 32-bit limits and
 * loses no update between threads.
 */
#include "foundation/core/atomic_integer.h"

#include <gtest/gtest.h>

#include <limits>
#include <thread>
#include <vector>

namespace BrasskeepServer {
namespace {

TEST(AtomicInteger, ChangesReturnTheNewValue) {
    AtomicInteger counter;
    EXPECT_EQ(counter.Get(), 0);
    EXPECT_EQ(counter.Increment(), 1);
    EXPECT_EQ(counter.Add(10), 11);
    EXPECT_EQ(counter.Decrement(), 10);
    EXPECT_EQ(AtomicInteger(-4).Get(), -4);
}

TEST(AtomicInteger, WrapsAroundAtTheLimits) {
    AtomicInteger high(std::numeric_limits<int32_t>::max());
    EXPECT_EQ(high.Increment(), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(high.Decrement(), std::numeric_limits<int32_t>::max());
    AtomicInteger low(std::numeric_limits<int32_t>::min());
    // Two below the minimum wraps to one below the maximum. Plain signed arithmetic would be
    // undefined here.
    EXPECT_EQ(low.Add(-2), std::numeric_limits<int32_t>::max() - 1);
}

TEST(AtomicInteger, NoIncrementIsLostAcrossThreads) {
    AtomicInteger counter;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&counter] {
            for (int i = 0; i < 10'000; ++i) {
                counter.Increment();
            }
        });
    }
    // All threads are joined before the total is read, so 4 * 10,000 increments must be visible. A
    // separate read and write in Increment could lose some.
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(counter.Get(), 40'000);
}

}  // namespace
}  // namespace BrasskeepServer
