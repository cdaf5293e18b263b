/*
 * Checks the order of scene names by sorting reversed rows back into place.
 */
#include "battle/driver/scene_name_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace BrasskeepClient {
namespace {

TEST(SceneNameOrder, NamesSortAsAReaderWouldWithNumbersByValueAndCaseOnlyToBreakTies) {
    const std::vector<std::vector<std::string>> sorted{
        {"Unit9", "Unit10", "unit11"},
        {"alpha", "Beta", "Zed"},
        {"Spawner_000", "Spawner_001", "Spawner_010"},
        {"a", "A", "ab"},
        {"Unit 2", "Unit2", "UnitB"},  // marks before digits before letters
        {"Unit01", "Unit1", "Unit2"},
        {"", "0", "a"},
    };
    for (const std::vector<std::string>& expected : sorted) {
        // The input starts reversed and the sort is stable, so two names that compared equal, such
        // as Unit01 and Unit1, would stay swapped and fail.
        std::vector<std::string> names(expected.rbegin(), expected.rend());
        std::ranges::stable_sort(names, SceneNameLess);
        EXPECT_EQ(names, expected);
        for (const std::string& name : expected) {
            // Sorting needs a strict order, in which no name comes before itself.
            EXPECT_FALSE(SceneNameLess(name, name)) << name;
        }
    }
}

}  // namespace
}  // namespace BrasskeepClient
