/*
 * Checks how ArrayUtils::ToString joins a sequence into parenthesised text, for several
 * containers, for absent sequences and for elements that are objects or pointers.
 */
#include "foundation/core/array_utils.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

namespace BrasskeepServer {
namespace {

// Has ToString but no stream operator, while Streamed has only the operator, so each one tests a
// separate way to get an element's text.
struct Named {
    std::string name;
    std::string ToString() const { return "Named " + name; }
};

struct Streamed {
    int x;
    friend std::ostream& operator<<(std::ostream& out, const Streamed& s) { return out << "<" << s.x << ">"; }
};

TEST(ArrayUtils, IntegersInParentheses) {
    const std::vector<int> numbers{1, 2, 3};
    EXPECT_EQ(ArrayUtils::ToString(numbers), "(1, 2, 3)");
    EXPECT_EQ(ArrayUtils::ToString(std::span<const int>(numbers).subspan(1)), "(2, 3)");
    EXPECT_EQ(ArrayUtils::ToString(std::array<int, 2>{-7, 0}), "(-7, 0)");
    EXPECT_EQ(ArrayUtils::ToString(std::vector<int>{}), "()");
}

TEST(ArrayUtils, AbsentSequenceIsNull) {
    const std::vector<int>* none = nullptr;
    EXPECT_EQ(ArrayUtils::ToString(none), "(null)");
    // An absent sequence is told apart from an empty one, which prints as "()".
    EXPECT_EQ(ArrayUtils::ToString(std::optional<std::vector<int>>{}), "(null)");
    const std::vector<int> one{4};
    EXPECT_EQ(ArrayUtils::ToString(&one), "(4)");
}

TEST(ArrayUtils, ObjectsUseTheirOwnTextForm) {
    const Named a{"a"};
    EXPECT_EQ(ArrayUtils::ToString(std::vector<Named>{a, {"b"}}), "(Named a, Named b)");
    EXPECT_EQ(ArrayUtils::ToString(std::vector<Streamed>{{1}, {2}}), "(<1>, <2>)");
    // A null element prints as nothing but keeps its separators, so positions can still be
    // counted.
    EXPECT_EQ(ArrayUtils::ToString(std::vector<const Named*>{&a, nullptr, &a}), "(Named a, , Named a)");
    std::vector<std::unique_ptr<Named>> owned;
    // Added one by one because an initializer list would have to copy the unique_ptr.
    owned.push_back(std::make_unique<Named>(Named{"c"}));
    owned.push_back(nullptr);
    EXPECT_EQ(ArrayUtils::ToString(owned), "(Named c, )");
}

}  // namespace
}  // namespace BrasskeepServer
