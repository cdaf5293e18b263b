/*
 * Pins down the AIUtils helpers for damage, range and the free cell beside an enemy, on small
 * drawn levels. Each test also passes a null pointer, which must give zero, false or null rather
 * than an error.
 */
#include "battle/ai/ai_utils.h"

#include <gtest/gtest.h>

#include "rules/level/level_data.h"
#include "rules/pathfind/path_finder.h"
#include "tests/battle/support/battle_fixtures.h"

namespace BrasskeepClient {
namespace {

using BrasskeepServer::ServerUnit;
using BrasskeepServer::GameData::CardData;
using BrasskeepTest::MakeLevel;
using BrasskeepTest::PlaceUnit;

class AIUtilsTest : public BrasskeepTest::RulesTables {};

TEST_F(AIUtilsTest, CardDamageIsTheTruncatedAverage) {
    CardData card = BrasskeepTest::MakeCard(1);
    card.actionType = CardData::ActionType::Damage;
    card.actionParameters = {3, 6, 0};
    // (3 + 6) / 2 is 4.5, cut to 4.
    EXPECT_EQ(AIUtils::GetCardDamage(&card), 4);
    EXPECT_EQ(AIUtils::GetCardDamage(nullptr), 0);
}

TEST_F(AIUtilsTest, EnemyInRangeCountsGridSteps) {
    const auto level = MakeLevel(
        "....\n"
        "....");
    const ServerUnit* unit = PlaceUnit(*level, 0, 0);
    const ServerUnit* enemy = PlaceUnit(*level, 3, 1, 1);
    // From (0, 0) to (3, 1) is 3 + 1 = 4 steps, so range 4 just reaches and 3 falls short.
    EXPECT_TRUE(AIUtils::IsEnemyInRange(unit, enemy, 4));
    EXPECT_FALSE(AIUtils::IsEnemyInRange(unit, enemy, 3));
    EXPECT_FALSE(AIUtils::IsEnemyInRange(unit, nullptr, 10));
}

TEST_F(AIUtilsTest, NearestFreeCellIsTheFreeNeighbourClosestToTheUnit) {
    const auto level = MakeLevel(
        "....\n"
        "....\n"
        "....");
    const ServerUnit* unit = PlaceUnit(*level, 0, 1);
    const ServerUnit* enemy = PlaceUnit(*level, 2, 1, 1);
    EXPECT_EQ(AIUtils::GetNearestFreeCell(unit, enemy), level->GetCell(1, 1));
    PlaceUnit(*level, 1, 1, 1);
    const auto* nearest = AIUtils::GetNearestFreeCell(unit, enemy);
    ASSERT_NE(nearest, nullptr);
    EXPECT_NE(nearest, level->GetCell(1, 1));
    // The root of 5: two columns and one row away. (2, 0) and (2, 2) tie, so the distance is
    // checked, not the cell. The nearer diagonal (1, 0) does not count as a neighbour.
    EXPECT_FLOAT_EQ(BrasskeepServer::PathFind::PathFinder::Distance(*nearest, *unit->GetCell()), 2.236068f);
    EXPECT_EQ(AIUtils::GetNearestFreeCell(nullptr, enemy), nullptr);
}

}  // namespace
}  // namespace BrasskeepClient
