/*
 * Checks that random draws through GameUtils throw while a NoDrawScope is the generator in force,
 * and that an AllowDrawScope lifts this for a while. The scopes and the scripted generator nest
 * like a stack: each takes effect when it is declared and gives way to the one before it when its
 * block ends. The order of declarations and the inner braces therefore decide which generator
 * answers a draw.
 */
#include "foundation/core/no_draw_scope.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "foundation/core/game_utils.h"
#include "tests/support/scripted_random.h"

namespace BrasskeepServer {
namespace {

using BrasskeepTest::ScopedRandom;

// Gives the refusal's text so that a test can compare the whole message. A draw that goes through
// yields "no refusal", which equals none of the expected texts; an exception of another type is
// not caught and fails the test.
std::string RefusalOf(const std::function<void()>& draw) {
    try {
        draw();
    } catch (const std::logic_error& e) {
        return e.what();
    }
    return "no refusal";
}

TEST(NoDrawScope, EveryDrawIsRefusedNamingTheRequestAndCounted) {
    NoDrawScope scope;
    EXPECT_EQ(RefusalOf([] { GameUtils::Random(5); }),
              "A draw from the random generator while draws are forbidden: Next(0, 5)");
    EXPECT_EQ(RefusalOf([] { GameUtils::RandomRange(-2, 3); }),
              "A draw from the random generator while draws are forbidden: Next(-2, 3)");
    // The float argument selects the overload that asks for NextDouble, so the message names no
    // bounds.
    EXPECT_EQ(RefusalOf([] { GameUtils::Random(1.5f); }),
              "A draw from the random generator while draws are forbidden: NextDouble()");
    EXPECT_EQ(scope.Draws(), 3);
}

TEST(NoDrawScope, CallsThatAnswerWithoutDrawingStillWork) {
    NoDrawScope scope;
    // With a bound of 0 or an empty range from 4 to 4 there is just one answer, so the generator
    // is not asked and nothing is counted.
    EXPECT_EQ(GameUtils::Random(0), 0);
    EXPECT_EQ(GameUtils::RandomRange(4, 4), 4);
    EXPECT_EQ(scope.Draws(), 0);
}

TEST(NoDrawScope, EndingPutsBackTheGeneratorItReplaced) {
    ScopedRandom random{7};
    {
        NoDrawScope scope;
        EXPECT_THROW(GameUtils::Random(10), std::logic_error);
    }
    // The refused draw above consumed nothing: the scripted 7 is still the next value.
    EXPECT_EQ(GameUtils::Random(10), 7);
}

TEST(NoDrawScope, NestedScopesCountTheirOwnDrawsAndForbidAgainAfterAnInnerEnds) {
    NoDrawScope outer;
    {
        NoDrawScope inner;
        EXPECT_THROW(GameUtils::Random(10), std::logic_error);
        EXPECT_EQ(inner.Draws(), 1);
    }
    EXPECT_EQ(outer.Draws(), 0);
    EXPECT_THROW(GameUtils::Random(10), std::logic_error);
    EXPECT_EQ(outer.Draws(), 1);
}

TEST(NoDrawScope, AScriptedGeneratorInsideAScopeDrawsUntilItEnds) {
    NoDrawScope scope;
    {
        ScopedRandom random{3};
        EXPECT_EQ(GameUtils::Random(10), 3);
    }
    EXPECT_THROW(GameUtils::Random(10), std::logic_error);
    EXPECT_EQ(scope.Draws(), 1);
}

// The authority's work inside a guarded client: its draws continue the replaced sequence, and once
// it ends the guard refuses again; what the lift let through is no refused draw.
TEST(AllowDrawScope, InsideANoDrawScopeItDrawsFromTheReplacedGeneratorUntilItEnds) {
    ScopedRandom random{4, 6};
    NoDrawScope scope;
    {
        const AllowDrawScope authority;
        EXPECT_EQ(GameUtils::Random(10), 4);
        {
            const AllowDrawScope nested;  // already lifted: the same sequence goes on
            EXPECT_EQ(GameUtils::Random(10), 6);
        }
        // At the closing brace this guard ends before the authority does, so the outer guard is
        // back in force afterwards and counts only the draw that follows.
        NoDrawScope client;  // the client inside the authority's work is guarded again
        EXPECT_THROW(GameUtils::Random(10), std::logic_error);
        EXPECT_EQ(client.Draws(), 1);
    }
    EXPECT_THROW(GameUtils::Random(10), std::logic_error);
    EXPECT_EQ(scope.Draws(), 1);
}

TEST(AllowDrawScope, WithoutAGuardOrUnderAnotherGeneratorItChangesNothing) {
    ScopedRandom outside{2};
    {
        const AllowDrawScope authority;
        EXPECT_EQ(GameUtils::Random(10), 2);
    }
    NoDrawScope scope;
    {
        ScopedRandom scripted{5};
        // The scripted generator is in force here, not the guard, so there is nothing to lift and
        // the draw takes its 5.
        const AllowDrawScope authority;
        EXPECT_EQ(GameUtils::Random(10), 5);
    }
    EXPECT_THROW(GameUtils::Random(10), std::logic_error);
}

}  // namespace
}  // namespace BrasskeepServer
