/*
 * Checks what a unit's three equipment slots and its deck do: which actions a slot offers, how
 * use, reload and destruction change it, which card fits where, and at which position shuffled
 * cards land. The tests drive one unit directly, equipping a card and then spending from the slot,
 * whose ammo starts at the card's capacity and counts down. Deck insertions take their positions
 * from a scripted random source, so both the order and the requested ranges can be compared. On a
 * replica level they leave the deck empty.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/gamedata/battle/cards_db.h"
#include "foundation/gamedata/framework/game_parameters.h"
#include "rules/level/level_data.h"
#include "rules/units/server_unit.h"
#include "tests/rules/support/rules_fixtures.h"
#include "tests/support/capture_log.h"
#include "tests/support/scripted_random.h"

namespace BrasskeepServer {
namespace {

using BrasskeepTest::MakeCard;
using BrasskeepTest::MakeLevel;
using BrasskeepTest::MakeUnitData;
using BrasskeepTest::RecordingEvents;
using CardType = GameData::CardData::Type;
using Hands = GameData::CardData::HandType;
using Lines = std::vector<std::string>;

// The unit's data id is 7, but its unit id is 1 as the first one created on the level, and that is
// the id the logged error shows.
class EquipmentTest : public BrasskeepTest::RulesTables {
  protected:
    void SetUp() override {
        RulesTables::SetUp();
        level = MakeLevel("...");
        unit = level->CreateUnit(0, MakeUnitData(7), 0, 1, ServerUnit::PLAYER_DECK_ID);
    }

    // Builds a new shared record on each call, so two calls with equal arguments still give
    // different pointers. An ammo of 0 makes a card that never runs out.
    static ServerUnit::CardRecord Card(int id, CardType type, int ammo = 0, Hands hands = Hands::OneHanded) {
        GameData::CardData card = MakeCard(id);
        card.type = type;
        card.ammoCapacity = ammo;
        card.handType = hands;
        return std::make_shared<const GameData::CardData>(card);
    }

    std::unique_ptr<LevelData> level;
    ServerUnit* unit = nullptr;
};

// The expected values are sums of bits: 4 for a card that can be used, 16 for one that can be
// reloaded, 2 for a move. With 3 of 6 left both hold, 4 + 16 = 20; at 0 only the reload is left,
// and at full only the use. An equip card offers nothing.
TEST_F(EquipmentTest, SlotActionBitsFollowAmmoAndCardType) {
    struct Case {
        const char* name;
        ServerUnit::CardRecord card;
        int spent;
        int expected;
    };
    const Case cases[] = {
        {"capacity 6, ammo 0", Card(1, CardType::Use, 6), 6, 16},
        {"capacity 6, ammo 3", Card(1, CardType::Use, 6), 3, 20},
        {"capacity 6, full", Card(1, CardType::Use, 6), 0, 4},
        {"unlimited use", Card(2, CardType::UseNoMove, 0), 5, 4},
        {"move", Card(3, CardType::Move, 4), 2, 2},
        {"equip", Card(4, CardType::Equip, 4), 1, 0},
    };
    for (const Case& c : cases) {
        // Equipping over the previous case's card sets the ammo to the new capacity, so nothing
        // spent earlier carries over.
        unit->EquipNormal(c.card, 1);
        for (int k = 0; k < c.spent; ++k) {
            unit->SpendAmmo(1);
        }
        EXPECT_EQ(unit->GetCardActionsForEquipmentSlot(1), c.expected) << c.name;
    }
    // An empty slot answers 0. Slot 3, one past the last, also answers 0 but logs an error.
    unit->RemoveEquipment(1);
    EXPECT_EQ(unit->GetCardActionsForEquipmentSlot(1), 0);
    BrasskeepTest::CaptureLog log;
    EXPECT_EQ(unit->GetCardActionsForEquipmentSlot(3), 0);
    EXPECT_EQ(log.Errors(), (Lines{"Wrond equip params! slot: 3, unitId=1"}));
}

TEST_F(EquipmentTest, CardUsedSpendsAmmoPointsAndCounts) {
    unit->EquipNormal(Card(1, CardType::Use, 2), 1);
    // The unit starts with 2 action points and each of the two calls takes one. Action 4 also
    // takes one round of ammo, 2 to 1, and counts as an attack.
    unit->CardUsed(1, 4, 1);
    EXPECT_EQ(unit->GetEquipment()[1].ammoCapacity, 1);
    EXPECT_EQ(unit->GetActionPoints(), 1);
    EXPECT_EQ(unit->GetAttacksThisTurn(), 1);
    EXPECT_EQ(unit->GetUsedCardsInCurrentTurn(), 1);
    unit->CardUsed(1, 2, 1);  // a move spends no ammo and is no attack
    EXPECT_EQ(unit->GetEquipment()[1].ammoCapacity, 1);
    EXPECT_EQ(unit->GetActionPoints(), 0);
    EXPECT_EQ(unit->GetAttacksThisTurn(), 1);
    EXPECT_EQ(unit->GetUsedCardsInCurrentTurn(), 2);
}

TEST_F(EquipmentTest, CardUsedOutOfBoundsLogsAndChangesNothing) {
    unit->EquipNormal(Card(1, CardType::Use, 2), 0);
    RecordingEvents events;
    level->AddGameEventsListener(&events);
    BrasskeepTest::CaptureLog log;
    // Too high an index is logged and dropped before anything changes, while a negative one
    // throws. Neither takes action points.
    unit->CardUsed(3, 4, 1);
    EXPECT_EQ(log.Errors(), (Lines{"ServerUnit: CardUsed: cardIndex 3 is out of bounds"}));
    EXPECT_EQ(unit->GetActionPoints(), 2);
    EXPECT_EQ(unit->GetEquipment()[0].ammoCapacity, 2);
    EXPECT_EQ(unit->GetUsedCardsInCurrentTurn(), 0);
    EXPECT_TRUE(events.lines.empty());
    EXPECT_THROW(unit->CardUsed(-1, 4, 1), std::out_of_range);
    EXPECT_EQ(unit->GetActionPoints(), 2);
}

TEST_F(EquipmentTest, EquippingReplacesTheWeaponAndItsImprovement) {
    GameData::CardData weapon = MakeCard(1);
    weapon.actionType = GameData::CardData::ActionType::Damage;
    weapon.ammoCapacity = 6;
    unit->EquipNormal(std::make_shared<const GameData::CardData>(weapon), 0);
    const auto scope = Card(2, CardType::EquipOnWeapon);
    // An improvement needs a weapon in the slot: slot 0 holds the Damage card, slot 1 is empty.
    EXPECT_TRUE(unit->CanEquip(*scope, 0));
    EXPECT_FALSE(unit->CanEquip(*scope, 1));  // no weapon there
    unit->EquipWeaponImprovement(scope, 0);
    // Spending one round first makes the later 4 telling: it comes from the new card's capacity,
    // not from the 5 left on the old weapon.
    unit->SpendAmmo(0);
    unit->EquipNormal(Card(3, CardType::Use, 4), 0);
    EXPECT_EQ(unit->GetEquipment()[0].card->id, 3);
    EXPECT_EQ(unit->GetEquipment()[0].ammoCapacity, 4);
    EXPECT_FALSE(unit->GetEquipment()[0].HasWeaponImprovement());
}

TEST_F(EquipmentTest, HandsAndSlotsLimitEquipping) {
    // The one-handed card in slot 1 is what keeps the two-handed card out of slot 0. Once slot 1
    // itself is the one replaced, the left-handed card still in slot 2 is no obstacle.
    unit->EquipNormal(Card(1, CardType::Equip, 0, Hands::OneHanded), 1);
    unit->EquipNormal(Card(2, CardType::Equip, 0, Hands::LeftHanded), 2);
    EXPECT_FALSE(unit->CanEquip(*Card(3, CardType::Equip, 0, Hands::TwoHanded), 0));
    EXPECT_TRUE(unit->CanEquip(*Card(4, CardType::Equip, 0, Hands::RightHanded), 0));
    EXPECT_TRUE(unit->CanEquip(*Card(5, CardType::Equip, 0, Hands::TwoHanded), 1));  // replaces slot 1
    EXPECT_FALSE(unit->CanEquip(*Card(6, CardType::Use), 0));                        // not an equip card
}

TEST_F(EquipmentTest, ReloadOnlyBelowCapacity) {
    unit->EquipNormal(Card(1, CardType::Use, 3), 0);
    BrasskeepTest::CaptureLog log;
    // Reloading a full slot only logs an error. After two shots the ammo goes from 1 straight back
    // to 3.
    unit->Reload(0);
    EXPECT_EQ(log.Errors(), (Lines{"Cant reload weapon!"}));
    unit->SpendAmmo(0);
    unit->SpendAmmo(0);
    unit->Reload(0);
    EXPECT_EQ(unit->GetEquipment()[0].ammoCapacity, 3);
    // A capacity of 0 means there is nothing to reload, yet the card stays usable; an empty slot
    // is not usable.
    unit->EquipNormal(Card(2, CardType::Use, 0), 1);
    EXPECT_FALSE(unit->CanReload(1));
    EXPECT_TRUE(unit->CanUseEquipment(1));
    EXPECT_FALSE(unit->CanUseEquipment(2));
}

TEST_F(EquipmentTest, DestroyEquipmentSparesIndestructibleCards) {
    BrasskeepTest::RecordingUnitListener listener;
    unit->Subscribe(&listener);
    GameData::CardData shield = MakeCard(1);
    shield.isIndestructibleEquipment = true;
    unit->EquipNormal(std::make_shared<const GameData::CardData>(shield), 0);
    // With nothing but an indestructible card equipped, nothing is removed, and so listeners are
    // not told.
    unit->DestroyEquipment();
    EXPECT_TRUE(listener.lines.empty());
    unit->EquipNormal(Card(2, CardType::Use, 2), 2);
    unit->DestroyEquipment();
    EXPECT_EQ(listener.lines, (Lines{"OnEquipmentDestroyed"}));
    EXPECT_TRUE(unit->GetEquipment()[0].HasCard());
    EXPECT_FALSE(unit->GetEquipment()[2].HasCard());
    // The listener is a local that the unit outlives, so it has to be detached before the test
    // returns.
    unit->Unsubscribe(&listener);
}

TEST_F(EquipmentTest, ShuffledInsertionsDrawOnePositionPerCard) {
    const auto a = Card(1, CardType::Use);
    const auto b = Card(2, CardType::Use);
    const auto c = Card(3, CardType::Use);
    // Each insertion asks for a position from 0 up to the current deck size, the upper bound of
    // Next being one more than that. A position equal to the size appends, so 0, 1, 2 keeps the
    // order a, b, c.
    BrasskeepTest::ScopedRandom random{0, 1, 2};
    unit->SetCustomDeck({a, b, c});  // a; b after a; c after both
    EXPECT_EQ(unit->deckId, ServerUnit::PLAYER_DECK_ID);
    ASSERT_EQ(unit->GetDeck().size(), 3u);
    EXPECT_EQ(unit->GetDeck()[2], c);
    const std::vector<std::string> ranges = {random.Requests()[0].ToString(), random.Requests()[1].ToString(),
                                             random.Requests()[2].ToString()};
    EXPECT_EQ(ranges, (Lines{"Next(0, 1)", "Next(0, 2)", "Next(0, 3)"}));
}

TEST_F(EquipmentTest, UpgradeCardsNeverGoAfterTheLastCard) {
    GameData::CardData base = MakeCard(10);
    base.greaterCardId = 11;
    GameData::CardsDB::SetItems({base, MakeCard(11), MakeCard(12)});
    GameData::GameParameters::mateCardUpgradeLevelCoeff = 100;
    GameData::GameParameters::mateCardUpgradeCoeff = 2;
    unit->unitLevel = 5;
    {
        // The first copy meets an empty deck (Random(0) draws nothing), the second a deck of one.
        BrasskeepTest::ScopedRandom random{0};
        // One step turns card 10 into 11, and two copies go in. Unlike SetCustomDeck, the range
        // ends before the last card, so a deck of one allows position 0 alone.
        unit->InsertUpgradeCardsToDeckShuffled(10, 2, 3);  // (5 - 3) / 2 = one step up
        EXPECT_EQ(random.Draws(), 1);
    }
    ASSERT_EQ(unit->GetDeck().size(), 2u);
    EXPECT_EQ(unit->GetDeck()[0]->id, 11);
    unit->SetCustomDeck({});
    unit->InsertCardToHand(12);
    // The deck holds just card 12 now, and level 5 against 5 gives no step up. Position 0 gives
    // 10, 12 and position 1 then gives 10, 10, 12: even the highest draws leave 12 at the end.
    BrasskeepTest::ScopedRandom random{0, 1};
    unit->InsertUpgradeCardsToDeckShuffled(10, 2, 5);
    EXPECT_EQ(random.Requests()[0].ToString(), "Next(0, 1)");
    EXPECT_EQ(random.Requests()[1].ToString(), "Next(0, 2)");
    EXPECT_EQ(unit->GetDeck().back()->id, 12);
}

TEST_F(EquipmentTest, ReplicaInsertsNothing) {
    auto replica = MakeLevel(".", false);
    ServerUnit* copy = replica->CreateUnit(0, MakeUnitData(7), 0, 1, ServerUnit::PLAYER_DECK_ID);
    // The script is empty because no draw is expected here. The deck id is still set although the
    // cards are not inserted.
    BrasskeepTest::ScopedRandom none;
    copy->SetCustomDeck({Card(1, CardType::Use)});
    EXPECT_TRUE(copy->GetDeck().empty());
    EXPECT_EQ(copy->deckId, ServerUnit::PLAYER_DECK_ID);
}

}  // namespace
}  // namespace BrasskeepServer
