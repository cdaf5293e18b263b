/*
 * Checks how damage and related health actions turn a card into recorded numbers and then into
 * changes on the target. A damage use draws in a fixed order: the total, the shot that gets the
 * remainder if there is one, then one accuracy draw per shot. The scripted random values follow
 * that order, so adding or moving a draw in the rules shifts the values behind it. The outcome is
 * stored as damage and miss percent per shot, and applying the action reads that record, which is
 * why a second use needs no random values.
 */
#include "rules/actions/damage_actions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/gamedata/battle/cards_db.h"
#include "foundation/serializer/serializer.h"
#include "tests/rules/support/action_fixtures.h"
#include "tests/rules/support/rules_fixtures.h"
#include "tests/support/scripted_random.h"

namespace BrasskeepServer::Actions {
namespace {

using BrasskeepTest::Entry;
using BrasskeepTest::MakeCard;
using BrasskeepTest::MakeUnitData;
using BrasskeepTest::MakeWeapon;
using BrasskeepTest::PlaceUnit;
using BrasskeepTest::ScopedRandom;
using BrasskeepTest::UseCardAction;
using DataType = Action::DataType;
using Lines = std::vector<std::string>;

constexpr int kAmmo = 3;

// A shooter at (0, 0) and its target at (2, 0) with 10 health, no cover between them.
class DamageActionsTest : public BrasskeepTest::RulesTables {
  protected:
    void SetUp() override {
        RulesTables::SetUp();
        BrasskeepTest::AddCoverRecords();
        // A missed shot with this ammo still deals 25 per cent of its damage.
        BrasskeepTest::AddAmmoRecord(kAmmo, 25);
        level = BrasskeepTest::MakeLevel(".....\n.....");
        user = PlaceUnit(*level, MakeUnitData(1), 0, 0, 0);
        target = PlaceUnit(*level, MakeUnitData(2), 1, 2, 0);
        target->Subscribe(&listener);
        level->AddGameEventsListener(&events);
    }
    void TearDown() override {
        // The target has to be alive to be unsubscribed, so this comes before the level is
        // released.
        target->Unsubscribe(&listener);
        level.reset();
        BrasskeepTest::ClearBattleRecords();
        RulesTables::TearDown();
    }

    // A damage card of the given range, accuracy and weapon shots (0: no weapon), stored as card 10.
    void DamageCard(int minDamage, int maxDamage, int accuracy, int shots) {
        GameData::CardData card = MakeCard(10);
        card.actionType = ActionType::Damage;
        card.actionParameters = {minDamage, maxDamage, 0};
        // The additional action gets the same range, so one stored card serves both
        // DataType::Normal and DataType::Additional.
        card.additionalActionType = ActionType::Damage;
        card.additionalActionParameters = {minDamage, maxDamage, 0};
        card.accuracy = accuracy;
        if (shots > 0) {
            card.weapon = MakeWeapon(shots, kAmmo);
        }
        GameData::CardsDB::SetItems({card});
    }
    // Unpacks the per-shot part of the record, where damage and miss percent alternate, starting
    // at DamageAction::Damage. A miss percent of -1 marks a hit.
    std::vector<int> Shots(const Action& action) const {
        std::vector<int> values;
        for (int k = 0; k < Entry(action, DamageAction::DamagePerTarget); ++k) {
            values.push_back(Entry(action, DamageAction::Damage + 2 * k));
            values.push_back(Entry(action, DamageAction::Damage + 2 * k + 1));
        }
        return values;
    }

    std::unique_ptr<LevelData> level;
    ServerUnit* user = nullptr;
    ServerUnit* target = nullptr;
    BrasskeepTest::RecordingUnitListener listener;
    BrasskeepTest::RecordingEvents events;
};

TEST_F(DamageActionsTest, TotalIsSplitOverTheShotsWithTheRestOnTheLuckyOne) {
    struct Case {
        int roll, lucky;
        std::vector<int> shots;  // damage, miss percent per shot
    };
    // 10 over three shots is 3 each with 1 left over, which goes to shot index 1: 3, 4, 3. A total
    // of 2 is smaller than the number of shots, so each share is 0 and shot index 2 takes the
    // whole 2.
    const Case cases[] = {
        {10, 1, {3, -1, 4, -1, 3, -1}},
        {2, 2, {0, -1, 0, -1, 2, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.roll);
        DamageCard(c.roll, c.roll, 100, 3);
        // Health is set anew for each case, so the loss equals this roll alone.
        target->health = 50;
        ScopedRandom random{c.roll, c.lucky, 0, 0, 0};
        const auto action = UseCardAction(*level, 10, DataType::Normal, user, target->GetCell());
        EXPECT_EQ(Shots(*action), c.shots);
        // The upper bound is exclusive, so the lucky index is 0, 1 or 2.
        EXPECT_EQ(random.Requests()[1].ToString(), "Next(0, 3)");
        EXPECT_EQ(target->health, 50 - c.roll);
    }
}

TEST_F(DamageActionsTest, NoLuckyShotIsDrawnWithoutARest) {
    DamageCard(9, 9, 100, 3);
    ScopedRandom random{9, 0, 0, 0};
    const auto action = UseCardAction(*level, 10, DataType::Normal, user, target->GetCell());
    EXPECT_EQ(Shots(*action), (std::vector<int>{3, -1, 3, -1, 3, -1}));
    // 9 divides evenly by 3, so the second request is already the first accuracy draw.
    EXPECT_EQ(random.Requests()[1].ToString(), "Next(0, 100)");
}

TEST_F(DamageActionsTest, CoverHalvesTheRollBeforeTheSplit) {
    // The target's neighbour towards the shooter gives low cover.
    level->GetCell(1, 0)->SetCoverType(CoverType::Low);
    // Half of 7 is cut down to 3, and the target keeps 10 - 3 = 7. A single shot leaves no
    // remainder to draw for.
    DamageCard(7, 7, 100, 1);
    ScopedRandom random{7, 0};
    const auto action = UseCardAction(*level, 10, DataType::Normal, user, target->GetCell());
    EXPECT_EQ(Shots(*action), (std::vector<int>{3, -1}));
    EXPECT_EQ(target->health, 7);
}

// Each shot is worth 20 / 2 = 10. The miss deals 25 per cent of that, 2.5 cut down to 2, and both
// record and listener carry the 25; the hit carries -1. Health falls by 12, from 20 to 8. One hit
// is enough for IsDealFullDamage.
TEST_F(DamageActionsTest, AMissDealsTheAmmosShareAndIsRecordedWithIt) {
    DamageCard(20, 20, 50, 2);
    target->health = 20;
    ScopedRandom random{20, 50, 10};  // the first shot misses (50 < 51), the second hits
    const auto action = UseCardAction(*level, 10, DataType::Normal, user, target->GetCell());
    EXPECT_EQ(Shots(*action), (std::vector<int>{2, 25, 10, -1}));
    EXPECT_EQ(listener.lines, (Lines{"OnDamageReceived 2 25", "OnDamageReceived 10 -1"}));
    EXPECT_TRUE(action->IsDealFullDamage());
    EXPECT_EQ(target->health, 8);
}

TEST_F(DamageActionsTest, EveryShotMissedIsNoFullDamageThoughSomeDamageWasDealt) {
    DamageCard(10, 10, 0, 1);
    // With accuracy 0 even the lowest draw misses, because a draw equal to the accuracy is already
    // a miss. The ammo's share is 25 per cent of 10, cut down to 2.
    ScopedRandom random{10, 0};
    const auto action = UseCardAction(*level, 10, DataType::Normal, user, target->GetCell());
    EXPECT_EQ(Shots(*action), (std::vector<int>{2, 25}));
    EXPECT_FALSE(action->IsDealFullDamage());
    EXPECT_TRUE(action->IsDealAtLeastOneDamage());
}

// Without a weapon there is one shot and no ammo to supply a share. The miss is recorded with
// percent 0, which keeps it distinct from the -1 of a hit.
TEST_F(DamageActionsTest, AMissOfACardWithoutWeaponDealsNothing) {
    DamageCard(10, 10, 0, 0);
    ScopedRandom random{10, 0};
    const auto action = UseCardAction(*level, 10, DataType::Normal, user, target->GetCell());
    EXPECT_EQ(Shots(*action), (std::vector<int>{0, 0}));
    EXPECT_FALSE(action->IsDealFullDamage());
    EXPECT_EQ(target->health, 10);
}

TEST_F(DamageActionsTest, ReversedBoundsRollBetweenTheOrderedBounds) {
    DamageCard(9, 5, 100, 1);
    ScopedRandom random{6, 0};
    const auto action = UseCardAction(*level, 10, DataType::Normal, user, target->GetCell());
    // The bounds are put in order first, and the exclusive upper bound is 9 + 1, so 9 itself can
    // still be rolled.
    EXPECT_EQ(random.Requests()[0].ToString(), "Next(5, 10)");
    EXPECT_EQ(Shots(*action), (std::vector<int>{6, -1}));
}

// The record keeps its two shot pairs even with nobody in the cell, so its length depends on the
// number of shots and not on whether something was hit.
TEST_F(DamageActionsTest, AnEmptyCellRecordsZerosAndDrawsNoMiss) {
    DamageCard(4, 4, 100, 2);
    ScopedRandom random{4};  // the roll only
    const auto action = UseCardAction(*level, 10, DataType::Normal, user, level->GetCell(4, 1));
    EXPECT_EQ(Shots(*action), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(Entry(*action, DamageAction::TargetWillDieParam), 0);
    EXPECT_FALSE(action->IsDealFullDamage());
}

// Both shots deal 15. The first takes health from 10 to -5 and reports the death, the second takes
// it to -20: health is not held at zero and the death is not reported twice. UnitTakeDamage is
// left out for a target that dies.
TEST_F(DamageActionsTest, ATargetKilledByTheFirstShotStillTakesTheLaterShots) {
    DamageCard(30, 30, 100, 2);
    ScopedRandom random{30, 0, 0};
    const auto action = UseCardAction(*level, 10, DataType::Normal, user, target->GetCell());
    EXPECT_EQ(Entry(*action, DamageAction::TargetWillDieParam), 1);
    EXPECT_TRUE(action->TargetWillDie());
    EXPECT_EQ(listener.lines, (Lines{"OnDamageReceived 15 -1", "OnDeath", "OnDamageReceived 15 -1"}));
    EXPECT_EQ(target->health, -20);
    EXPECT_EQ(std::ranges::count(events.lines, "UnitTakeDamage"), 0);
    EXPECT_EQ(std::ranges::count(events.lines, "UnitDied"), 1);
}

TEST_F(DamageActionsTest, AHitThatLeavesTheTargetAliveIsReported) {
    DamageCard(4, 4, 100, 1);
    ScopedRandom random{4, 0};
    UseCardAction(*level, 10, DataType::Normal, user, target->GetCell());
    EXPECT_EQ(target->health, 6);
    EXPECT_EQ(std::ranges::count(events.lines, "UnitTakeDamage"), 1);
    EXPECT_EQ(std::ranges::count(events.lines, "PlayActionEffectOnUnit"), 1);
}

// The weapon's three shots and the accuracy of 0 are both ignored for an additional action. The
// script holds just the damage roll, as neither a lucky shot nor a miss is drawn.
TEST_F(DamageActionsTest, AnAdditionalActionFiresOneShotAndNeverMisses) {
    DamageCard(3, 5, 0, 3);
    ScopedRandom random{4};
    const auto action = UseCardAction(*level, 10, DataType::Additional, user, target->GetCell());
    EXPECT_EQ(Shots(*action), (std::vector<int>{4, -1}));
}

TEST_F(DamageActionsTest, AnActionUsedAgainRepeatsItsOutcomeWithoutDrawing) {
    DamageCard(3, 5, 100, 1);
    std::shared_ptr<Action> action;
    {
        // The inner scope ends this script before the empty one below takes over.
        ScopedRandom random{4, 0};
        action = UseCardAction(*level, 10, DataType::Normal, user, target->GetCell());
    }
    ScopedRandom none;
    // The recorded 4 is applied a second time: 10 - 4 - 4 = 2.
    action->Use(*level);
    EXPECT_EQ(target->health, 2);
}

// The reader checks the record's length before it takes a shot from it. The five entries end at
// index 4, so the request for index 7 throws before any damage is applied, and health stays at the
// 6 left by the first use.
TEST_F(DamageActionsTest, AReceivedRecordShorterThanItsShotsFailsClearly) {
    DamageCard(4, 4, 100, 1);
    ScopedRandom random{4, 0};
    const auto action = UseCardAction(*level, 10, DataType::Normal, user, target->GetCell());
    std::optional<DataDictionary> wire = Serializer::ToData(*action);
    ASSERT_TRUE(wire);
    wire->Set(1, std::vector<std::int32_t>{1, 10, 2, 0, 3});  // three shots and nothing recorded
    DamageAction received;
    Serializer::FromData(wire, received);
    received.SetDataFromParameters(*level);
    try {
        received.Use(*level);
        FAIL() << "no failure";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "DamageAction: parameter 7 missing from a record of 5");
    }
    EXPECT_EQ(target->health, 6);
}

TEST_F(DamageActionsTest, ChanceDamageHitsOnlyBelowTheChance) {
    struct Case {
        int draw, percents;
        int recorded, health;
    };
    const Case cases[] = {
        {39, 0, 4, 6},   // 39 < 40: four points
        {40, 0, 0, 10},  // the chance failed
        {0, 1, 5, 5},    // 50 per cent of 10
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.draw);
        GameData::CardData card = MakeCard(11);
        card.actionType = ActionType::ChanceDamage;
        // The amount comes first, then the chance of 40, then the flag that makes the amount a
        // percentage of health. The draw has to be strictly below the chance.
        card.actionParameters = {c.percents != 0 ? 50 : 4, 40, c.percents};
        GameData::CardsDB::SetItems({card});
        target->health = 10;
        ScopedRandom random{c.draw};
        const auto action = UseCardAction(*level, 11, DataType::Normal, user, target->GetCell());
        EXPECT_EQ(Entry(*action, ChanceDamageAction::Damage), c.recorded);
        EXPECT_EQ(target->health, c.health);
    }
}

// The card holds 3 and 2. The recorded health is 6 for three defence points, 4 for one and 6 for
// none, and the defence ends at 0 in each case. The target's health is not reset between the
// cases.
TEST_F(DamageActionsTest, DefenceIsTradedForHealthByWhatTheTargetHas) {
    struct Case {
        int defence, health;
    };
    for (const Case c : {Case{3, 6}, Case{1, 4}, Case{0, 6}}) {
        SCOPED_TRACE(c.defence);
        GameData::CardData card = MakeCard(12);
        card.actionType = ActionType::DecreaseDefenceReceiveHealth;
        card.actionParameters = {3, 2, 0};
        GameData::CardsDB::SetItems({card});
        target->defencePoints = c.defence;
        const auto action = UseCardAction(*level, 12, DataType::Normal, user, target->GetCell());
        EXPECT_EQ(Entry(*action, DecreaseDefenceReceiveHealthAction::Health), c.health);
        EXPECT_EQ(target->defencePoints, 0);
    }
}

TEST_F(DamageActionsTest, HealthForDamageTakesAShareOfTheUseDamage) {
    GameData::CardData card = MakeCard(13);
    card.actionType = ActionType::AddHealthForDamage;
    card.actionParameters = {50, 0, 0};
    GameData::CardsDB::SetItems({card});
    target->health = 2;
    // The share is taken from the damage total kept on the target: 50 per cent of 7 is 3.5, cut
    // down to 3, so health goes from 2 to 5.
    target->AddTotalDamage(7);
    const auto action = UseCardAction(*level, 13, DataType::Normal, user, target->GetCell());
    EXPECT_EQ(Entry(*action, AddHealthForDamageAction::Health), 3);
    EXPECT_EQ(target->health, 5);
}

}  // namespace
}  // namespace BrasskeepServer::Actions
