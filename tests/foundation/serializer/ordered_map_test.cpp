/*
 * Checks that OrderedMap enumerates by slot, refills freed slots before growing, and still finds
 * the right entry after removals, with four entries and with a hundred.
 */
#include "foundation/serializer/ordered_map.h"

#include <gtest/gtest.h>

#include <vector>

namespace BrasskeepServer {
namespace {

std::vector<int> Keys(const OrderedMap<int, int>& m) {
    std::vector<int> keys;
    for (const auto& [k, v] : m) {
        keys.push_back(k);
    }
    return keys;
}

TEST(OrderedMap, EnumeratesInInsertionOrderAndReusesTheLastFreedSlot) {
    OrderedMap<int, int> m;
    for (int k : {5, 1, 9, 3}) {
        m[k] = k * 10;
    }
    EXPECT_EQ(Keys(m), (std::vector<int>{5, 1, 9, 3}));
    // Slots hold 5, 1, 9, 3, so these two calls free slot 1 and then slot 2.
    m.erase(1);
    m.erase(9);
    m[7] = 70;  // takes 9's place, the last freed
    m[8] = 80;  // then 1's
    EXPECT_EQ(Keys(m), (std::vector<int>{5, 8, 7, 3}));
    m[5] = 55;  // replaces in place
    EXPECT_EQ(Keys(m), (std::vector<int>{5, 8, 7, 3}));
    EXPECT_EQ(*m.find(5), 55);
    // Add refuses a key that is present, where operator[] overwrote 5 above.
    EXPECT_THROW(m.Add(3, 0), std::invalid_argument);
}

TEST(OrderedMap, LargeMapKeepsOrderAndLookupsThroughItsIndex) {
    OrderedMap<int, int> m;
    for (int k = 100; k > 0; --k) {
        m.Add(k, -k);
    }
    EXPECT_EQ(m.size(), 100u);
    EXPECT_EQ(m.begin()->first, 100);
    EXPECT_EQ(*m.find(42), -42);
    EXPECT_TRUE(m.erase(42));
    EXPECT_EQ(m.find(42), nullptr);
    m.Add(1000, 1);
    // Keys went in from 100 downwards, so key k sits at position 100 - k and 42 left its hole at
    // 58.
    EXPECT_EQ(Keys(m)[100 - 42], 1000);  // in 42's old slot
    EXPECT_EQ(*m.find(1000), 1);
}

}  // namespace
}  // namespace BrasskeepServer
