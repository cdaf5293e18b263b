/*
 * Checks how a unit's statuses are stacked, replaced, played, expired and removed. Statuses are
 * built from cards in the cards table and handed to a unit standing on a pair of twin levels, and
 * CheckAndApplyStatuses then plays the ones of the requested type. Results are read from the unit
 * itself, from the lines of the recording driver and from the unit listener. The fixture keeps the
 * tables filled for as long as the levels live, since a status is set up from its card's record.
 */
#include "rules/statuses/status.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/gamedata/battle/cards_db.h"
#include "rules/cards/use_card_processor.h"
#include "rules/units/server_unit.h"
#include "tests/rules/support/action_fixtures.h"
#include "tests/rules/support/rules_fixtures.h"
#include "tests/rules/support/twin_levels.h"
#include "tests/support/scripted_random.h"

namespace BrasskeepServer {
namespace {

using Actions::ActionType;
using BrasskeepTest::MakeCard;
using BrasskeepTest::MakeUnitData;
using BrasskeepTest::ScopedRandom;
using CardData = GameData::CardData;
using Lines = std::vector<std::string>;

constexpr int kPoison = 90;
constexpr int kFire = 91;
constexpr int kHeal = 92;

// A poison the carrier plays on its own cell (damage 1 to 20, never missing); a second damage card
// with the same fire weapon; a heal without weapon.
std::vector<CardData> StatusCards() {
    CardData poison = MakeCard(kPoison, 0, CardData::AreaType::Round);
    poison.selectionType = CardData::SelectionType::Self;
    poison.actionType = ActionType::Damage;
    poison.actionParameters = {1, 20, 0};
    poison.accuracy = 100;
    // MakeWeapon hands out a pointer to const, so the damage type can be set only on a copy of the
    // weapon.
    auto weapon = std::make_shared<GameData::WeaponData>(*BrasskeepTest::MakeWeapon(1, 1));
    weapon->damageType = GameData::WeaponData::DamageType::Fire;
    poison.weapon = weapon;
    // The copy shares the poison's weapon pointer and differs in id alone, so a replacement
    // between the two cards cannot come from matching card ids.
    CardData fire = poison;
    fire.id = kFire;
    CardData heal = MakeCard(kHeal, 0, CardData::AreaType::Round);
    heal.selectionType = CardData::SelectionType::Self;
    heal.actionType = ActionType::Heal;
    heal.actionParameters = {2, 0, 0};
    return {poison, fire, heal};
}

class StatusTest : public BrasskeepTest::RulesTables {
  protected:
    // The base class empties the tables, so it has to run before the records are added. The
    // drawing gives three cells in a row and the unit of team 0 stands on the middle one, (1, 0),
    // which is the target cell in the expected "card used" lines.
    void SetUp() override {
        RulesTables::SetUp();
        BrasskeepTest::AddCoverRecords();
        GameData::CardsDB::SetItems(StatusCards());
        twins = std::make_unique<BrasskeepTest::TwinLevels>("...");
        unit = twins->AddUnit(MakeUnitData(1), 0, 1, 0);
        unit->Subscribe(&listener);
    }
    // The listener leaves while the unit still exists. Resetting the twins destroys the unit, so
    // unit dangles from then on, and the tables are emptied last.
    void TearDown() override {
        unit->Unsubscribe(&listener);
        twins.reset();
        BrasskeepTest::ClearBattleRecords();
        RulesTables::TearDown();
    }
    // The card must already be in the table. The user's team is 1 while the carrier is on team 0,
    // so a kill credited to the user can be told from one credited to the carrier.
    void Add(ServerUnit* on, int cardId, int power, int duration,
             Status::Type type = Status::Type::UnitStartTurn) {
        auto status = std::make_unique<Status>();
        status->SetData(type, GameData::CardsDB::Get(cardId), power, duration);
        status->userId = 7;
        status->userTeam = 1;
        on->AddStatus(std::move(status));
    }
    std::vector<int> Powers() const {
        std::vector<int> powers;
        for (const std::unique_ptr<Status>& s : unit->GetStatuses()) {
            powers.push_back(s->power);
        }
        return powers;
    }

    std::unique_ptr<BrasskeepTest::TwinLevels> twins;
    // Owned by the authoritative level inside twins.
    ServerUnit* unit = nullptr;
    BrasskeepTest::RecordingUnitListener listener;
};

TEST_F(StatusTest, TheStrongerOfTheSameEffectStays) {
    struct Case {
        int firstPower, firstDuration, secondPower, secondDuration;
        std::vector<int> powers;
    };
    const Case cases[] = {
        {-3, 2, -5, 2, {-5}},    // the stronger replaces
        {-5, 2, -3, 2, {-5}},    // the weaker is dropped
        {-5, 2, -3, 3, {-3}},    // another duration: the newer replaces, whatever the power
        {-4, 2, 4, 2, {-4, 4}},  // opposite signs stack
        {-3, 2, -3, 2, {-3}},    // an equal one replaces
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.firstPower) + " then " + std::to_string(c.secondPower));
        // The unit is shared by all the cases, so what the previous one left must go first.
        unit->ClearStatuses();
        Add(unit, kPoison, c.firstPower, c.firstDuration);
        Add(unit, kFire, c.secondPower, c.secondDuration);
        EXPECT_EQ(Powers(), c.powers);
    }
}

TEST_F(StatusTest, StatusesWithoutWeaponsAlwaysStack) {
    Add(unit, kHeal, 3, 2);
    Add(unit, kHeal, 3, 2);
    EXPECT_EQ(Powers(), (std::vector<int>{3, 3}));
    // Ids count up from 0 in the order of adding, so the second status has id 1.
    EXPECT_EQ(unit->GetStatuses()[1]->id, 1);
}

TEST_F(StatusTest, AStartOfTurnPoisonThatKillsIsCreditedToItsUserAndEndsTheScan) {
    Add(unit, kPoison, 12, 2);
    Add(unit, kHeal, 4, 2);
    unit->health = 10;
    twins->driver.lines.clear();
    {
        // The power replaces the minimum: a roll from 12 to 20, then the miss draw.
        ScopedRandom random{15, 0};
        // With power 12 and a card maximum of 20 the roll is asked as Next(12, 21), the upper
        // bound being exclusive. The scripted 15 takes the health from 10 to -5, and the scan
        // stops at the death, leaving the heal of 4 unplayed.
        unit->CheckAndApplyStatuses(Status::Type::UnitStartTurn);
        EXPECT_EQ(random.Requests()[0].ToString(), "Next(12, 21)");
    }
    EXPECT_TRUE(unit->IsDead());
    EXPECT_EQ(unit->killedByTeam, 1);
    EXPECT_EQ(unit->health, -5);  // the heal after it was never played
    EXPECT_EQ(unit->GetCurrentStatus(), nullptr);
    EXPECT_EQ(twins->driver.lines, (Lines{"card used 1 90 (1 , 0)"}));
    ASSERT_EQ(twins->driver.cardUses.size(), 1u);
    const CardUsedReport& report = twins->driver.cardUses[0];
    ASSERT_NE(report.processor, nullptr);
    EXPECT_TRUE(report.processor->IsCalculated());
    EXPECT_EQ(report.action, 4);
    EXPECT_EQ(report.cardIndex, -1);
}

TEST_F(StatusTest, AnExpiredStatusIsRemovedAndNeverPlayed) {
    Add(unit, kHeal, 2, 0);
    Add(unit, kHeal, 2, 1);
    unit->health = 5;
    twins->driver.lines.clear();
    listener.lines.clear();
    // Nothing is scripted here, as the heal is expected to need no draw.
    ScopedRandom none;
    unit->CheckAndApplyStatuses(Status::Type::UnitStartTurn);
    EXPECT_EQ(unit->health, 7);  // only the second heal, its power in place of the card's amount
    // The status of duration 0 has id 0 and its removal is reported before the other one's card
    // use. The status of duration 1 is still played and stays on the unit after this check.
    EXPECT_EQ(twins->driver.lines, (Lines{"remove status 1 0", "card used 1 92 (1 , 0)"}));
    ASSERT_EQ(unit->GetStatuses().size(), 1u);
    EXPECT_EQ(unit->GetStatuses()[0]->id, 1);
}

TEST_F(StatusTest, OnlyStatusesOfTheCheckedTypePlay) {
    Add(unit, kHeal, 2, 1, Status::Type::UnitUseCard);
    unit->health = 5;
    unit->CheckAndApplyStatuses(Status::Type::UnitStartTurn);
    EXPECT_EQ(unit->health, 5);
    // The same status that was passed over a moment ago now plays, 5 + 2 = 7, so the first check
    // neither used it up nor removed it.
    unit->CheckAndApplyStatuses(Status::Type::UnitUseCard);
    EXPECT_EQ(unit->health, 7);
}

TEST_F(StatusTest, TheReplicaPlaysNoStatus) {
    ServerUnit* copy = twins->Replica(unit);
    // The status is put on the replica's unit directly, so the unchanged health comes from the
    // level not being authoritative and not from a missing status.
    Add(copy, kHeal, 4, 1);
    copy->health = 5;
    copy->CheckAndApplyStatuses(Status::Type::UnitStartTurn);
    EXPECT_EQ(copy->health, 5);
    EXPECT_EQ(copy->GetStatuses().size(), 1u);
}

TEST_F(StatusTest, RemovingAnUnknownIdTellsTheListenersWithNoStatus) {
    Add(unit, kHeal, 4, 1);
    listener.lines.clear();
    // No status has id 5, yet the listener is still called, with null; id 0 is the one that was
    // added. A listener must therefore be ready for a null status.
    unit->RemoveStatus(5);
    unit->RemoveStatus(0);
    EXPECT_EQ(listener.lines, (Lines{"OnStatusRemove null", "OnStatusRemove"}));
    EXPECT_TRUE(unit->GetStatuses().empty());
}

TEST_F(StatusTest, ApplyingWithoutUnitOrCardFails) {
    Status status;
    status.SetData(Status::Type::UnitStartTurn, nullptr, 1, 1);
    try {
        status.CheckAndApply(Status::Type::UnitStartTurn);
        FAIL() << "no failure";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Unit or card missing");
    }
    // The type is compared before the unit and the card are looked at: a status of another type
    // returns null even though both are missing.
    EXPECT_EQ(status.CheckAndApply(Status::Type::UnitUseCard), nullptr);
}

}  // namespace
}  // namespace BrasskeepServer
