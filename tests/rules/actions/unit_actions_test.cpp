/*
 * Checks actions that change one unit: healing, defence, statuses, action points and equipment.
 * Each test stores one or more cards under ids from 20 upwards, then uses them on a unit's cell
 * and compares the unit's state with the action's record and the reported events. The cards' three
 * parameters mean something different for each action type. Statuses refer to another card by id,
 * so that card has to be stored as well.
 */
#include "rules/actions/unit_actions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "foundation/gamedata/battle/cards_db.h"
#include "tests/rules/support/action_fixtures.h"

namespace BrasskeepServer::Actions {
namespace {

using BrasskeepTest::Entry;
using BrasskeepTest::MakeUnitData;
using Lines = std::vector<std::string>;

class UnitActionsTest : public BrasskeepTest::TwinLevelsTest {
  protected:
    void SetUp() override {
        TwinLevelsTest::SetUp();
        StartBattle("....");
        // The target belongs to team 1, the user to team 0.
        target = twins->AddUnit(MakeUnitData(2), 1, 1, 0);
    }
    void Card(ActionType type, std::array<std::int32_t, 3> parameters, int id = 20) {
        AddActionCard(id, type, parameters);
    }
    std::shared_ptr<Action> Use(ServerUnit* on, int id = 20) { return UseOn(id, on->GetCell()); }

    ServerUnit* target = nullptr;
};

TEST_F(UnitActionsTest, HealInPercentsHealsThatShareOfMaximumHealth) {
    // The second parameter switches the first from points to per cent: half of the maximum of 10
    // is 5, and 2 + 5 = 7.
    Card(ActionType::Heal, {50, 1, 0});
    target->health = 2;
    const auto action = Use(target);
    EXPECT_EQ(Entry(*action, HealAction::HealInPercents), 1);
    EXPECT_EQ(target->health, 7);
    EXPECT_EQ(Count("UnitHealed"), 1);
    EXPECT_EQ(Count("PlayActionEffectOnUnit"), 1);
}

TEST_F(UnitActionsTest, DestroyRemovesEveryDefencePointWhateverTheCardSays) {
    Card(ActionType::Defence, {static_cast<int>(DefenceAction::OperationType::Destroy), 1, 0});
    target->defencePoints = 3;
    const auto action = Use(target);
    // The card says 1, but the record holds the 3 points actually removed.
    EXPECT_EQ(Entry(*action, DefenceAction::DefencePoints), 3);
    EXPECT_EQ(target->defencePoints, 0);
}

TEST_F(UnitActionsTest, DefenceOperationsAddAndRemovePoints) {
    Card(ActionType::Defence, {static_cast<int>(DefenceAction::OperationType::Increase), 2, 0}, 20);
    Card(ActionType::Defence, {static_cast<int>(DefenceAction::OperationType::Decrease), 1, 0}, 21);
    // Operation 7 is not one of the named ones used above; using it leaves the points as they
    // were.
    Card(ActionType::Defence, {7, 1, 0}, 22);
    Use(target, 20);
    EXPECT_EQ(target->defencePoints, 2);
    Use(target, 21);
    EXPECT_EQ(target->defencePoints, 1);
    Use(target, 22);
    EXPECT_EQ(target->defencePoints, 1);
}

TEST_F(UnitActionsTest, DefenceBelowAHealthShareGivesTheOtherPoints) {
    Card(ActionType::AddDefenceIfLessHealthPercent, {50, 1, 3});
    target->maxHealth = 100;
    // The comparison is strict: 49 of 100 is below 50 per cent and gives the 3 points, exactly 50
    // gives the 1.
    for (const auto& [health, points] : {std::pair{49, 3}, std::pair{50, 1}}) {
        target->health = health;
        // The action adds to what is there, so the points start from zero in each round.
        target->defencePoints = 0;
        const auto action = Use(target);
        EXPECT_EQ(Entry(*action, AddDefenceIfMoreLessParamAction::DefencePoints), points) << health;
        EXPECT_EQ(target->defencePoints, points);
    }
}

TEST_F(UnitActionsTest, AStatusJoinsAMovableTargetOnly) {
    // The parameters are the id of the card the status carries, its power, which may be negative,
    // and its duration.
    Card(ActionType::StatusUnitStartTurn, {30, -3, 2}, 20);
    Card(ActionType::Damage, {1, 1, 0}, 30);
    ServerUnit* barrel = twins->AddUnit(MakeUnitData(3, UnitType::Barrel), 1, 2, 0);
    Use(barrel);
    EXPECT_TRUE(barrel->GetStatuses().empty());
    // An ignored status must not play an effect either.
    EXPECT_EQ(Count("PlayActionEffectOnUnit"), 0);

    Use(target);
    ASSERT_EQ(target->GetStatuses().size(), 1u);
    const Status& status = *target->GetStatuses()[0];
    EXPECT_EQ(status.type, Status::Type::UnitStartTurn);
    EXPECT_EQ(status.card->id, 30);
    EXPECT_EQ(status.power, -3);
    EXPECT_EQ(status.duration, 2);
    // The status keeps the user's id and team as values next to its own unit.
    EXPECT_EQ(status.userId, user->id);
    EXPECT_EQ(status.userTeam, 0);
    EXPECT_EQ(status.GetUnit(), target);
}

TEST_F(UnitActionsTest, ClearingStatusesReportsEachRemovalInListOrder) {
    Card(ActionType::StatusUnitUseCard, {30, 1, 2}, 20);
    Card(ActionType::StatusUnitClearAll, {0, 0, 0}, 21);
    Card(ActionType::Damage, {1, 1, 0}, 30);
    BrasskeepTest::RecordingUnitListener listener;
    // The listener is a local object and the target keeps a pointer to it, so it must be
    // unsubscribed before the test ends.
    target->Subscribe(&listener);
    for (int k = 0; k < 3; ++k) {
        Use(target, 20);  // cards without weapons always stack
    }
    Use(target, 21);
    target->Unsubscribe(&listener);
    EXPECT_TRUE(target->GetStatuses().empty());
    EXPECT_EQ(listener.lines, (Lines{"OnStatusAdd", "OnStatusAdd", "OnStatusAdd", "OnStatusRemove",
                                     "OnStatusRemove", "OnStatusRemove"}));
    // The last number runs 0, 1, 2, the order in which the statuses were added to unit 2.
    EXPECT_EQ(twins->driver.lines, (Lines{"remove status 2 0", "remove status 2 1", "remove status 2 2"}));
}

TEST_F(UnitActionsTest, ActionPointsAndEquipmentChangeOnTheTarget) {
    Card(ActionType::AddActionPoints, {1, 0, 0}, 20);
    Card(ActionType::DestroyEquipment, {0, 0, 0}, 21);
    // Equipping looks the card up by id, so it has to follow the Card calls. Slot 0 is the one
    // checked for being empty afterwards.
    target->EquipNormal(GameData::CardsDB::Get(20), 0);
    Use(target, 20);
    // The unit starts with 2 action points and gets 1 more.
    EXPECT_EQ(target->GetActionPoints(), 3);
    Use(target, 21);
    EXPECT_FALSE(target->GetEquipment()[0].HasCard());
}

}  // namespace
}  // namespace BrasskeepServer::Actions
