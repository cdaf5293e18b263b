/*
 * Checks that ValuesMap keeps its entries in the order in which their names were first set, and
 * finds them by name in any order.
 */
#include "foundation/data/values_map.h"

#include <gtest/gtest.h>

namespace BrasskeepServer {
namespace {

TEST(ValuesMap, LaterEqualNameReplacesValueInPlace) {
    ValuesMap map;
    map.Set("name", std::string("a"));
    map.Set("id", 1);
    // The second "name" overwrites the value at index 0, so "id" stays at index 1.
    map.Set("name", std::string("b"));
    ASSERT_EQ(map.Size(), 2u);
    EXPECT_EQ(map.Entries()[0].first, "name");
    EXPECT_EQ(std::get<std::string>(map.Entries()[0].second), "b");
    EXPECT_EQ(map.Entries()[1].first, "id");
}

TEST(ValuesMap, FindsNamesInAnyOrder) {
    const char* names[] = {"f0", "f1", "f2", "f3", "f4"};
    ValuesMap map;
    for (int i = 0; i < 5; ++i) {
        map.Set(names[i], i);
    }
    // Goes forwards, backwards and twice to the same name, so lookups may not depend on insertion
    // order.
    for (int i : {3, 4, 0, 2, 1, 1}) {
        const FileValue* v = map.Find(names[i]);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(std::get<std::int32_t>(*v), i);
    }
    EXPECT_EQ(map.Find("missing"), nullptr);
    EXPECT_FALSE(ValuesMap{}.Contains("x"));
}

}  // namespace
}  // namespace BrasskeepServer
