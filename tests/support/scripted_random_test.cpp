/*
 * Tests the scripted generator through the GameUtils functions that draw from it, including the
 * failures it must raise. EXPECT_NONFATAL_FAILURE catches an expected failure and matches part of
 * its text, so these tests pass when the helper complains correctly.
 */
#include "tests/support/scripted_random.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "foundation/core/game_utils.h"

namespace BrasskeepTest {
namespace {

using BrasskeepServer::GameUtils;

TEST(ScriptedRandom, AnswersTheScriptInOrderAndCountsDraws) {
    ScopedRandom random{4, 0.5, 1};
    EXPECT_EQ(GameUtils::Random(10), 4);
    // The scripted 0.5 is scaled by the argument: 0.5 * 2 = 1.
    EXPECT_EQ(GameUtils::Random(2.0f), 1.0f);
    // Joins the queue behind the unused 1, so RandomRange gets the 1 and the last draw gets the 7.
    random.Push({7});
    EXPECT_EQ(GameUtils::RandomRange(1, 3), 1);
    EXPECT_EQ(GameUtils::Random(8), 7);
    EXPECT_EQ(random.Draws(), 4);
    EXPECT_EQ(random.Remaining(), 0u);
    EXPECT_TRUE(random.Requests()[1].isDouble);
}

TEST(ScriptedRandom, UnscriptedOrMisfitDrawsFailAndAnswerTheLowerBound) {
    // 5 lies below 10, 0.5 is the wrong kind and 1.0 is the excluded upper end. Each misfit is
    // still used up, so the fourth draw finds the script empty.
    ScopedRandom random{5, 0.5, 1.0};
    int value = -1;
    EXPECT_NONFATAL_FAILURE(value = GameUtils::RandomRange(10, 20), "Next(10, 20): scripted 5 is outside");
    EXPECT_EQ(value, 10);
    EXPECT_NONFATAL_FAILURE(value = GameUtils::RandomRange(10, 20), "got scripted double");
    EXPECT_EQ(value, 10);
    float f = -1.0f;
    EXPECT_NONFATAL_FAILURE(f = GameUtils::Random(1.0f), "outside [0, 1)");
    EXPECT_EQ(f, 0.0f);
    EXPECT_NONFATAL_FAILURE(value = GameUtils::Random(3), "Random draw #4 Next(0, 3) was not scripted");
    EXPECT_EQ(value, 0);
}

TEST(ScriptedRandom, UnusedScriptFailsWhenTheScopeEnds) {
    // The temporary dies within the macro's statement, so its destructor's failure is caught
    // there.
    EXPECT_NONFATAL_FAILURE(ScopedRandom({1, 2}), "2 scripted draw(s) unused after 0 draw(s)");
    ScopedRandom allowed{1, 2};
    allowed.AllowUnusedDraws();
}

TEST(ScriptedRandom, ThenAlwaysKeepsAnswering) {
    ScopedRandom random{3};
    random.ThenAlways(0);
    EXPECT_EQ(GameUtils::Random(5), 3);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(GameUtils::Random(100), 0);
    }
    // One scripted draw plus five repeated ones.
    EXPECT_EQ(random.Draws(), 6);
}

TEST(ScriptedRandom, ScopesNestAndRestoreThePreviousGenerator) {
    ScopedRandom outer{1, 2};
    EXPECT_EQ(GameUtils::Random(10), 1);
    {
        ScopedRandom inner{9};
        EXPECT_EQ(GameUtils::Random(10), 9);
    }
    // The inner draw took nothing from the outer script, so its 2 is next.
    EXPECT_EQ(GameUtils::Random(10), 2);
    EXPECT_EQ(outer.Draws(), 2);
}

}  // namespace
}  // namespace BrasskeepTest
