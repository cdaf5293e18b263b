/*
 * Checks actions that reach beyond a single target: killing units by type, paying out a reward and
 * spawning a unit. Each test stores its card first, then uses it through UseOn and looks at the
 * units, the recorded events and what the driver or the quest double was asked to do. The user
 * stands at (0, 0) on team 0. Decisions that need the driver are made when the action is
 * calculated and kept in its record.
 */
#include "rules/actions/level_actions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "foundation/gamedata/battle/cards_db.h"
#include "foundation/gamedata/battle/units_db.h"
#include "rules/gameevents/game_event.h"
#include "tests/rules/support/action_fixtures.h"
#include "tests/support/test_account.h"

namespace BrasskeepServer::Actions {
namespace {

using BrasskeepTest::Entry;
using BrasskeepTest::MakeUnitData;
using Lines = std::vector<std::string>;

class LevelActionsTest : public BrasskeepTest::TwinLevelsTest {
  protected:
    void SetUp() override {
        TwinLevelsTest::SetUp();
        StartBattle(".....");
    }
    // Card 40 is the one under test. Card 41 is stored beside it so that a spawned unit can be
    // given it as its death card.
    void Card(ActionType type, std::array<std::int32_t, 3> parameters) {
        AddActionCard(40, type, parameters);
        AddActionCard(41, ActionType::Damage, {1, 1, 0});
    }
};

TEST_F(LevelActionsTest, KillingByTypeOnTheOwnTeamIncludesTheUser) {
    ServerUnit* ally = twins->AddUnit(MakeUnitData(2), 0, 1, 0);
    ServerUnit* barrel = twins->AddUnit(MakeUnitData(3, UnitType::Barrel), 0, 2, 0);
    ServerUnit* enemy = twins->AddUnit(MakeUnitData(4), 1, 3, 0);
    // The first parameter picks the side, 0 for the user's own team, and the second the unit type.
    // The aimed cell does not choose the victims: the barrel standing there survives because its
    // type differs, and the enemy because of its team.
    Card(ActionType::KillUnitsOfType, {0, static_cast<int>(UnitType::Unit), 0});
    UseOn(40, barrel->GetCell());
    EXPECT_TRUE(user->IsDead());
    EXPECT_TRUE(ally->IsDead());
    EXPECT_FALSE(barrel->IsDead());
    EXPECT_FALSE(enemy->IsDead());
    EXPECT_EQ(std::ranges::count(events.lines, "UnitDied"), 2);
}

TEST_F(LevelActionsTest, KillingByTypeOnOtherTeams) {
    ServerUnit* ally = twins->AddUnit(MakeUnitData(2), 0, 1, 0);
    ServerUnit* enemy = twins->AddUnit(MakeUnitData(4), 1, 3, 0);
    Card(ActionType::KillUnitsOfType, {1, static_cast<int>(UnitType::Unit), 0});
    // No target cell is needed, since units are picked by team and type alone.
    UseOn(40, nullptr);
    EXPECT_FALSE(user->IsDead());
    EXPECT_FALSE(ally->IsDead());
    EXPECT_TRUE(enemy->IsDead());
    // Such a kill is not credited to the user's team; the field stays at -1.
    EXPECT_EQ(enemy->killedByTeam, -1);
}

// The reward goes to the account of the team that killed the unit. Without one, the quest double
// is still asked, with account 0, and the event is still sent, but the list is empty. Once team 1
// has an account, a new use of the same card pays out, and the record ends with the account and
// the item.
TEST_F(LevelActionsTest, ARewardWithoutTheKillersAccountGivesAnEmptyList) {
    Card(ActionType::Reward, {5, 0, 0});
    GameData::RewardItemData credits;
    credits.type = GameData::RewardType::Credits;
    credits.value = 30;
    twins->serverQuests->items = {credits};
    user->killedByTeam = 1;  // no user of team 1 yet
    const auto action = UseOn(40, user->GetCell());
    EXPECT_EQ(Entry(*action, RewardAction::RewardsCount), 0);
    EXPECT_EQ(events.lines, (Lines{"RewardCollected", "PlayActionEffectOnUnit"}));
    const auto* reward = events.events.front()->As<GameEvents::GameRewardEvent>();
    ASSERT_NE(reward, nullptr);
    EXPECT_EQ(reward->rewardId, 5);
    EXPECT_EQ(reward->challengeId, -1);
    EXPECT_TRUE(reward->rewardsList.value().empty());
    EXPECT_EQ(twins->serverQuests->collected, (Lines{"account 0 reward 5:"}));

    twins->driver.accounts[1] = BrasskeepTest::MakeTestAccount();
    const auto paid = UseOn(40, user->GetCell());
    EXPECT_EQ(paid->GetParameters().value(), (std::vector<std::int32_t>{1, 40, 0, 0, 5, 1, 4711, 2, 30}));
    EXPECT_EQ(twins->serverQuests->collected.back(), "account 4711 reward 5: Credits 30");
}

TEST_F(LevelActionsTest, ASpawnIsDecidedWhenCalculatedAndOnlyReportedWhenUsedAgain) {
    GameData::UnitsDB::SetItems({MakeUnitData(9, UnitType::Turret)});
    // The parameters are the unit data id, the death card id and the modifier value for that card,
    // so both 9 and 41 must be stored before use.
    Card(ActionType::SpawnUnit, {9, 41, 6});
    const auto action = UseOn(40, twins->Cell(1, 0));
    ASSERT_EQ(twins->driver.spawns.size(), 1u);
    // The id given to the new unit is written into the record, which is what a later use refers
    // to.
    EXPECT_EQ(Entry(*action, SpawnUnitAction::UnitId), 2);
    const ServerUnit* spawned = twins->server->FindUnit(2);
    ASSERT_NE(spawned, nullptr);
    EXPECT_EQ(spawned->deathCard->id, 41);
    EXPECT_EQ(spawned->deathCardModifierVal, 6);
    EXPECT_EQ(spawned->team, 0);
    EXPECT_EQ(spawned->direction, UnitDirection::Right);
    EXPECT_EQ(spawned->GetCell(), twins->Cell(1, 0));
    EXPECT_EQ(events.lines.back(), "SpawnedUnit");

    // The driver is not asked again, so no second unit appears; the event alone is repeated.
    action->Use(*twins->server);
    EXPECT_EQ(twins->driver.spawns.size(), 1u);
    EXPECT_EQ(std::ranges::count(events.lines, "SpawnedUnit"), 2);
}

}  // namespace
}  // namespace BrasskeepServer::Actions
