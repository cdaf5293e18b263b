/*
 * Checks that the clock and server time guards hold time still, move it only on request and give
 * back the previous source when their block ends, nested guards included.
 */
#include "tests/support/fixed_clock.h"

#include <gtest/gtest.h>

#include "foundation/core/game_utils.h"

namespace BrasskeepTest {
namespace {

using BrasskeepServer::DateTimeUtils;
using BrasskeepServer::GameUtils;

TEST(ScopedClock, StandsStillMovesOnRequestAndRestores) {
    const int64_t before = GameUtils::CurrentTime();
    {
        ScopedClock clock(1'000);
        EXPECT_EQ(GameUtils::CurrentTime(), 1'000);
        clock.Advance(500);
        EXPECT_EQ(GameUtils::CurrentTime(), 1'500);
        {
            ScopedClock inner(DateTimeUtils::FromYYYMMDD("2020-01-01"), 3'600'000);
            // A date without a zone is local: midnight at UTC+1 is 23:00 UTC the day before.
            EXPECT_EQ(GameUtils::CurrentTime(), 63'713'433'600'000 - 3'600'000);
            // Local time adds the offset back, so the date's own midnight shows again.
            EXPECT_EQ(GameUtils::CurrentTimeLocal(), 63'713'433'600'000);
        }
        // The inner guard put back the same outer clock, so its earlier Advance still counts.
        EXPECT_EQ(GameUtils::CurrentTime(), 1'500);
    }
    // The restored clock may have run on since `before`, so only the order is checked.
    EXPECT_GE(GameUtils::CurrentTime(), before);
}

TEST(ScopedServerTime, SetsAndRestoresTheServerClock) {
    ScopedServerTime outer(100);
    {
        ScopedServerTime inner(200);
        inner.Advance(5);
        EXPECT_EQ(GameUtils::CurrentServerTime(), 205);
    }
    EXPECT_EQ(GameUtils::CurrentServerTime(), 100);
}

}  // namespace
}  // namespace BrasskeepTest
