/*
 * Checks when a card's trigger fires, how strong it is and what it does to its target. A test
 * stores a gun card and a trigger card in the card table, binds a Trigger to an owner through
 * Fires, and asks whether the user's use of the gun on a cell meets the condition. A check that
 * passes leaves actions behind, and ApplyEffect then carries them out and marks the trigger
 * calculated. The order matters: cards are stored before Setup, which gets them by id, and a
 * trigger that has been applied refuses another check.
 */
#include "rules/triggers/trigger.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "foundation/gamedata/battle/cards_db.h"
#include "rules/level/level_data.h"
#include "tests/rules/support/action_fixtures.h"
#include "tests/rules/support/rules_fixtures.h"
#include "tests/support/scripted_random.h"

namespace BrasskeepServer::Triggers {
namespace {

using Actions::ActionType;
using BrasskeepTest::MakeCard;
using BrasskeepTest::MakeUnitData;
using BrasskeepTest::PlaceUnit;
using BrasskeepTest::ScopedRandom;
using CardData = GameData::CardData;
using CheckWhen = TriggerConditions::CheckWhenType;
using ConditionType = TriggerConditions::Type;
using TargetType = CardData::AdditionActionTargetType;

// The ids only have to differ, but 81 is also written out in the ToString text expected below, so
// the two change together.
constexpr int kGun = 80;
constexpr int kTrigger = 81;

// The user (team 0) at (0, 0) facing Up, an enemy at (3, 3), on a 4 x 4 map.
class TriggerTest : public BrasskeepTest::RulesTables {
  protected:
    void SetUp() override {
        RulesTables::SetUp();
        level = BrasskeepTest::MakeLevel("....\n....\n....\n....");
        user = PlaceUnit(*level, MakeUnitData(1), 0, 0, 0);
        enemy = PlaceUnit(*level, MakeUnitData(2), 1, 3, 3);
    }
    // The level is released first, so that nothing in it outlives the base fixture's teardown.
    void TearDown() override {
        level.reset();
        RulesTables::TearDown();
    }
    // A gun and a trigger card with that first condition, healing 5 on its target type.
    void Cards(ConditionType type, CheckWhen when, int param1, int param2, TargetType targetType) {
        CardData gun = MakeCard(kGun);
        gun.actionType = ActionType::Damage;
        CardData trigger = MakeCard(kTrigger);
        trigger.type = CardData::Type::Equip;
        trigger.isTrigger = true;
        trigger.firstTriggerCondition = type;
        trigger.firstTriggerCheckType = when;
        trigger.secondTriggerCheckType = when;  // a condition of None still has its when-filter
        trigger.triggerParameters = std::array<std::int32_t, 4>{param1, param2, 0, 0};
        trigger.triggerAction = ActionType::Heal;
        trigger.triggerActionParameters = std::array<std::int32_t, 3>{5, 0, 0};
        trigger.triggerActionTargetType = targetType;
        GameData::CardsDB::SetItems({gun, trigger});
    }
    // Whether the trigger of `owner` fires for the user's use of the gun on the cell.
    bool Fires(Trigger& trigger, ServerUnit* owner, CellData* cell) {
        // The attacker is fixed as `user` whatever the owner, so passing `enemy` as owner plays
        // the side that was shot at. The cards are fetched anew here, so the latest call of Cards
        // is the one that counts.
        trigger.Setup(owner, GameData::CardsDB::Get(kTrigger), user, GameData::CardsDB::Get(kGun));
        return trigger.CheckConditionAndCreateAction(*level, nullptr, cell);
    }

    std::unique_ptr<LevelData> level;
    ServerUnit* user = nullptr;
    ServerUnit* enemy = nullptr;
};

TEST_F(TriggerTest, WhenUseOnUsFiresOnlyOnTheUnitHitAndActsOnTheAttacker) {
    Cards(ConditionType::AlwaysTrue, CheckWhen::WhenUseOnUs, 0, 0, TargetType::Targets);
    Trigger onTarget;
    // The unit hit passes the attacker's cell as its target.
    ASSERT_TRUE(Fires(onTarget, enemy, user->GetCell()));
    ASSERT_EQ(onTarget.GetActions().size(), 1u);
    // Targets resolves to the cell given to the check, here the attacker's, while the acting unit
    // is the trigger's owner: the heal goes from the enemy to the user.
    EXPECT_EQ(onTarget.GetActions()[0]->GetTarget(), user->GetCell());
    EXPECT_EQ(onTarget.GetActions()[0]->GetUser(), enemy);
    Trigger onOwnUse;
    EXPECT_FALSE(Fires(onOwnUse, user, enemy->GetCell()));

    // Storing the same cards with WhenWeUse turns both answers round: the unit hit stays quiet and
    // the attacker's own trigger fires.
    Cards(ConditionType::AlwaysTrue, CheckWhen::WhenWeUse, 0, 0, TargetType::Targets);
    Trigger hit;
    EXPECT_FALSE(Fires(hit, enemy, user->GetCell()));
    Trigger own;
    EXPECT_TRUE(Fires(own, user, enemy->GetCell()));
}

TEST_F(TriggerTest, EachEnemyNearGivesOnePowerMore) {
    PlaceUnit(*level, MakeUnitData(3), 1, 1, 0);  // distance 1
    PlaceUnit(*level, MakeUnitData(4), 1, 1, 1);  // distance 2
    PlaceUnit(*level, MakeUnitData(5), 0, 0, 1);  // an ally
    // The range is 2, so the enemies at (1, 0) and (1, 1) count. The one at (3, 3) is too far and
    // the ally is the wrong kind, which leaves a power of 2.
    Cards(ConditionType::ForEachUnitNear, CheckWhen::WhenWeUse,
          static_cast<int>(Trigger::Condition::UnitsKind::Enemies), 2, TargetType::Self);
    // Low health and a raised maximum leave room for the whole heal: 5 x power 2 = 10, and 1 + 10
    // = 11 stays under 20, so no clamp hides a wrong amount.
    user->health = 1;
    user->maxHealth = 20;
    Trigger trigger;
    ASSERT_TRUE(Fires(trigger, user, enemy->GetCell()));
    EXPECT_EQ(trigger.GetPower(), 2);
    trigger.ApplyEffect(*level);
    EXPECT_EQ(user->health, 11);
    EXPECT_TRUE(trigger.IsCalculated());
    EXPECT_EQ(trigger.ToString(),
              "Trigger(Actions[(type: Heal; data_type: Trigger; params: (1, 81, 0, 0, 10, 0); p_calculated: "
              "True;);];"
              " calculated: True;)");
}

TEST_F(TriggerTest, ChanceDrawsOncePerCheck) {
    for (const auto& [chance, fires] : {std::pair{100, true}, std::pair{0, false}}) {
        Cards(ConditionType::Chance, CheckWhen::WhenWeUse, chance, 0, TargetType::Targets);
        // Both rounds draw the same 99, so the chance parameter alone decides the result.
        ScopedRandom random{99};
        Trigger trigger;
        EXPECT_EQ(Fires(trigger, user, enemy->GetCell()), fires) << chance;
    }
}

TEST_F(TriggerTest, DistanceIsTheLargerAxisDifference) {
    // From (0, 0) to (3, 3) both axes differ by 3, so the distance is 3 and lies within 2 to 4.
    // Adding the axes would give 6 and the trigger would not fire.
    Cards(ConditionType::AttackOnRangeDistance, CheckWhen::WhenWeUse, 2, 4, TargetType::Targets);
    Trigger trigger;
    EXPECT_TRUE(Fires(trigger, user, enemy->GetCell()));
    EXPECT_EQ(Trigger::GetDistance(user->GetCell(), enemy->GetCell()), 3);
    EXPECT_EQ(Trigger::GetDistance(nullptr, enemy->GetCell()), 0);
}

TEST_F(TriggerTest, DefencePointsGiveThePowerAndNoneDoNotFire) {
    // The power is the owner's defence count, and a power of zero means the trigger does not fire
    // at all.
    Cards(ConditionType::ForEachDefencePoint, CheckWhen::WhenWeUse, 0, 0, TargetType::Self);
    Trigger without;
    EXPECT_FALSE(Fires(without, user, enemy->GetCell()));
    user->defencePoints = 2;
    Trigger with;
    EXPECT_TRUE(Fires(with, user, enemy->GetCell()));
    EXPECT_EQ(with.GetPower(), 2);
}

TEST_F(TriggerTest, ACalculatedTriggerIsNotCheckedAgain) {
    Cards(ConditionType::AlwaysTrue, CheckWhen::WhenWeUse, 0, 0, TargetType::Self);
    Trigger trigger;
    ASSERT_TRUE(Fires(trigger, user, enemy->GetCell()));
    trigger.ApplyEffect(*level);
    try {
        // Called directly, because Fires would run Setup again before the check.
        trigger.CheckConditionAndCreateAction(*level, nullptr, enemy->GetCell());
        FAIL() << "no failure";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Dont' call this method for calculated trigger!");
    }
}

}  // namespace
}  // namespace BrasskeepServer::Triggers
