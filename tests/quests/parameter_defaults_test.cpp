/*
 * Checks the small fixed-size list of default parameters: it keeps its pairs as written, up to
 * nine of them, and refuses more.
 */
#include "quests/parameter_defaults.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>
#include <vector>

namespace BrasskeepServer::QuestEvents {
namespace {

using Pairs = std::vector<ParameterDefaults::Pair>;

Pairs Listed(const ParameterDefaults& defaults) {
    return Pairs(defaults.begin(), defaults.end());
}

TEST(ParameterDefaultsTest, KeepsThePairsInTableOrder) {
    EXPECT_EQ(Listed({}), Pairs{});
    // Key 8 appears twice and both pairs stay: nothing is sorted or merged, as a map would do.
    EXPECT_EQ(Listed({{8, -1}, {0, 3}, {8, 2}}), (Pairs{{8, -1}, {0, 3}, {8, 2}}));
    const ParameterDefaults full = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}};
    EXPECT_EQ(full.size(), ParameterDefaults::CAPACITY);
    EXPECT_EQ(Listed(full).back(), (ParameterDefaults::Pair{8, 8}));
}

TEST(ParameterDefaultsTest, MoreThanItsRoomThrows) {
    // Ten pairs are one more than CAPACITY; the surplus is reported and not dropped.
    EXPECT_THROW(
        ParameterDefaults({{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 9}}),
        std::length_error);
}

}  // namespace
}  // namespace BrasskeepServer::QuestEvents
