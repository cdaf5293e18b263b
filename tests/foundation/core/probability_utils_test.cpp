/*
 * Checks the weighted choice from a map of ids and the even choice from a list, both against a
 * scripted generator. The script fixes the drawn number, and the recorded requests show which
 * range was asked for. The number of draws matters as much as the result, because a draw more or
 * less would shift every later value of a sequence.
 */
#include "foundation/core/probability_utils.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>

#include "tests/support/scripted_random.h"

namespace BrasskeepServer {
namespace {

using BrasskeepTest::ScopedRandom;

// The weights 1 and 3 add up to 4, so 0 belongs to id 1 and the draws 1 to 3 belong to id 2.
TEST(ProbabilityUtils, EachIdOwnsTheDrawsOfItsWeight) {
    const ProbabilityMap map{{1, 1}, {2, 3}};
    const struct {
        int draw;
        int id;
    } cases[] = {{0, 1}, {1, 2}, {2, 2}, {3, 2}};
    for (const auto& c : cases) {
        ScopedRandom random{c.draw};
        EXPECT_EQ(ProbabilityUtils::GetRandomObjectAccordingProbability(map, -1), c.id) << c.draw;
        EXPECT_EQ(random.Requests()[0].ToString(), "Next(0, 4)");
    }
}

TEST(ProbabilityUtils, NonPositiveWeightsAreSkippedInOrder) {
    // Only 7 with weight 2 and 9 with weight 1 count, a total of 3; the -3 does not reduce it.
    // Draws 0 and 1 would give 7, and 2 gives 9.
    const ProbabilityMap map{{5, 0}, {7, 2}, {8, -3}, {9, 1}};
    ScopedRandom random{2};
    EXPECT_EQ(ProbabilityUtils::GetRandomObjectAccordingProbability(map, -1), 9);
    EXPECT_EQ(random.Requests()[0].ToString(), "Next(0, 3)");
}

TEST(ProbabilityUtils, NoPositiveWeightReturnsDefaultWithoutDrawing) {
    ScopedRandom random;
    EXPECT_EQ(ProbabilityUtils::GetRandomObjectAccordingProbability(ProbabilityMap{{5, 0}, {7, -3}}, -1), -1);
    EXPECT_EQ(ProbabilityUtils::GetRandomObjectAccordingProbability(ProbabilityMap{}, 42), 42);
    EXPECT_EQ(random.Draws(), 0);
}

// The result is certain, yet one draw is used up, unlike GetRandomItem with a single item.
TEST(ProbabilityUtils, SingleEntryStillDrawsOnce) {
    ScopedRandom random{9};
    EXPECT_EQ(ProbabilityUtils::GetRandomObjectAccordingProbability(ProbabilityMap{{9, 10}}, -1), 9);
    EXPECT_EQ(random.Draws(), 1);
}

TEST(ProbabilityUtils, AbsentMapAndOverflowingWeightsFail) {
    ScopedRandom random;
    const ProbabilityMap* none = nullptr;
    EXPECT_THROW(ProbabilityUtils::GetRandomObjectAccordingProbability(none, -1), std::invalid_argument);
    // The largest int plus 1 does not fit the total, which must be noticed before anything is
    // drawn.
    const ProbabilityMap huge{{1, std::numeric_limits<int>::max()}, {2, 1}};
    EXPECT_THROW(ProbabilityUtils::GetRandomObjectAccordingProbability(huge, -1), std::overflow_error);
    EXPECT_EQ(random.Draws(), 0);
}

TEST(ProbabilityUtils, RandomItemDrawsOnlyForSeveral) {
    {
        ScopedRandom random;
        EXPECT_EQ(ProbabilityUtils::GetRandomItem(std::vector<std::string>{"only"}), "only");
        EXPECT_EQ(random.Draws(), 0);
    }
    ScopedRandom random{2};
    EXPECT_EQ(ProbabilityUtils::GetRandomItem(std::vector<int>{10, 20, 30}), 30);
    EXPECT_EQ(random.Requests()[0].ToString(), "Next(0, 3)");
}

TEST(ProbabilityUtils, RandomItemOfEmptyListFails) {
    // A try block rather than EXPECT_THROW, since the message is compared too.
    try {
        ProbabilityUtils::GetRandomItem(std::vector<int>{});
        FAIL() << "no error";
    } catch (const std::invalid_argument& e) {
        EXPECT_EQ(std::string(e.what()), "List is empty!");
    }
}

}  // namespace
}  // namespace BrasskeepServer
