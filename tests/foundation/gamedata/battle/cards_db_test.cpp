/*
 * Tests the global card table: saving it to bytes and loading it back, refusing damaged or invalid
 * data, and linking cards to their upgrade chains and weapons. CardsFile fills, saves and clears
 * the one shared table, and LoadCards reads the bytes into it again. SetItems checks single cards
 * but not their links, so a broken chain comes to light in Save, Load, Link or a later walk.
 */
#include "foundation/gamedata/battle/cards_db.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/gamedata/framework/abstract_db.h"
#include "foundation/serializer/serializer.h"
#include "tests/foundation/gamedata/battle/battle_table_fixtures.h"
#include "tests/support/capture_log.h"

namespace BrasskeepServer::GameData {
namespace {

using namespace BattleTablesTest;

class CardsDBTest : public EmptyBattleTables {};

// Replaces the contents of the shared table and leaves it empty, so what a test finds after
// LoadCards can only come from the bytes. The cards must be valid and their links complete, since
// SetItems and Save throw otherwise.
std::vector<std::uint8_t> CardsFile(const std::vector<CardData>& cards) {
    CardsDB::SetItems(cards);
    BinaryWriter writer;
    CardsDB().Save(writer);
    CardsDB().Clear();
    return writer.Take();
}

void LoadCards(const std::vector<std::uint8_t>& bytes) {
    BinaryReader reader(bytes);
    CardsDB().Load(reader);
}

std::string LoadError(const std::vector<std::uint8_t>& bytes) {
    try {
        LoadCards(bytes);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

TEST_F(CardsDBTest, FileRoundTripKeepsTriggersOnlyOnTriggerCards) {
    CardData plain = MakeCard(3, "plain");
    plain.armorCompatibility = {true, false};
    plain.actionParameters = {1, 2, 3};
    plain.range = -5;
    plain.imageName = "art_plain";
    // Trigger values left on a card without trigger are not part of its record.
    plain.triggerParameters = std::array<std::int32_t, 4>{9, 9, 9, 9};
    plain.triggerActionParameters = std::array<std::int32_t, 3>{9, 9, 9};
    plain.isNotDroppableTrigger = true;

    CardData trigger = MakeCard(4, "trigger");
    trigger.armorCompatibility = {false, true, true, false};
    trigger.isTrigger = true;
    trigger.firstTriggerCondition = TriggerConditions::Type::CheckWeaponTag;
    trigger.firstTriggerCheckType = TriggerConditions::CheckWhenType::WhenUseOnUs;
    trigger.secondTriggerCondition = TriggerConditions::Type::Chance;
    trigger.secondTriggerCheckType = TriggerConditions::CheckWhenType::WhenWeUseThis;
    trigger.triggerParameters = std::array<std::int32_t, 4>{8, 0, 50, 0};
    trigger.triggerAction = CardData::ActionType::ModifyParam;
    trigger.triggerActionParameters = std::array<std::int32_t, 3>{0, 2, 15};
    trigger.triggerActionVisualEffect = 17;
    trigger.triggerActionTargetType = CardData::AdditionActionTargetType::Targets;
    trigger.isNotDroppableTrigger = true;
    trigger.isIndestructibleEquipment = true;

    const std::vector<std::uint8_t> bytes = CardsFile({plain, trigger});
    LoadCards(bytes);
    ASSERT_EQ(CardsDB::Count(), 2);

    const CardsDB::Record readPlain = CardsDB::Get(3);
    EXPECT_FALSE(readPlain->isTrigger);
    EXPECT_FALSE(readPlain->triggerParameters.has_value());
    EXPECT_FALSE(readPlain->triggerActionParameters.has_value());
    EXPECT_FALSE(readPlain->isNotDroppableTrigger);
    EXPECT_EQ(readPlain->armorCompatibility, (std::vector<bool>{true, false}));
    EXPECT_EQ(readPlain->actionParameters, plain.actionParameters);
    EXPECT_EQ(readPlain->range, -5);
    EXPECT_EQ(readPlain->imageName, "art_plain");

    const CardsDB::Record readTrigger = CardsDB::Get(4);
    EXPECT_TRUE(readTrigger->isTrigger);
    EXPECT_EQ(readTrigger->armorCompatibility, trigger.armorCompatibility);
    EXPECT_EQ(readTrigger->firstTriggerCondition, trigger.firstTriggerCondition);
    EXPECT_EQ(readTrigger->firstTriggerCheckType, trigger.firstTriggerCheckType);
    EXPECT_EQ(readTrigger->secondTriggerCondition, trigger.secondTriggerCondition);
    EXPECT_EQ(readTrigger->secondTriggerCheckType, trigger.secondTriggerCheckType);
    EXPECT_EQ(readTrigger->triggerParameters, trigger.triggerParameters);
    EXPECT_EQ(readTrigger->triggerAction, trigger.triggerAction);
    EXPECT_EQ(readTrigger->triggerActionParameters, trigger.triggerActionParameters);
    EXPECT_EQ(readTrigger->triggerActionVisualEffect, 17);
    EXPECT_EQ(readTrigger->triggerActionTargetType, trigger.triggerActionTargetType);
    EXPECT_TRUE(readTrigger->isNotDroppableTrigger);
    EXPECT_TRUE(readTrigger->isIndestructibleEquipment);

    // Writing what was read gives the same bytes.
    BinaryWriter again;
    // Comparing bytes also covers written fields that no expectation above names, and shows that
    // the dropped trigger values leave no trace in the second file.
    CardsDB().Save(again);
    EXPECT_EQ(again.Bytes(), bytes);
}

TEST_F(CardsDBTest, WrongVersionByteLogsAndLeavesTheTableEmpty) {
    std::vector<std::uint8_t> bytes = CardsFile({MakeCard(1)});
    // The version is the first byte of the file. A wrong one is logged, not thrown, and the load
    // ends without storing a card.
    bytes[0] = 2;
    BrasskeepTest::CaptureLog log;
    LoadCards(bytes);
    EXPECT_EQ(log.Errors(),
              std::vector<std::string>{"Reimport cards!\nCards data has wrong version: 2, expected: 3"});
    EXPECT_EQ(CardsDB::Count(), 0);
}

TEST_F(CardsDBTest, DamagedFilesFailWithoutReadingPastTheirEnd) {
    const std::vector<std::uint8_t> good = CardsFile({MakeCard(1), MakeCard(2)});

    // The missing byte belongs to the last card, so card 1 is read whole and stored before card 2
    // runs out of data. The table is not rolled back, hence the Clear before the next case.
    std::vector<std::uint8_t> truncated(good.begin(), good.end() - 1);
    EXPECT_THROW(LoadCards(truncated), EndOfStreamException);
    EXPECT_EQ(CardsDB::Count(), 1);  // cards read before the failure stay
    CardsDB().Clear();

    std::vector<std::uint8_t> hugeCount = good;
    // The count is the int32 after the version byte, low byte first, so this makes 0x7fffffff. The
    // table stays empty although two whole cards follow: the count is refused before the first
    // card is stored.
    hugeCount[1] = hugeCount[2] = hugeCount[3] = 0xff;
    hugeCount[4] = 0x7f;
    EXPECT_THROW(LoadCards(hugeCount), EndOfStreamException);
    EXPECT_EQ(CardsDB::Count(), 0);

    // Offset of the first card's armour count: version and count (5), id (4), name "card" (5),
    // three text ids (12), four bytes, effort and accuracy (8), two bytes, six ints (24), the main
    // and the additional action (20 each), a byte, the empty image name (1), the chain links (8),
    // rarity, amount restriction (4).
    const std::size_t armourCount = 5 + 4 + 5 + 12 + 4 + 8 + 2 + 24 + 20 + 20 + 1 + 1 + 8 + 1 + 4;
    std::vector<std::uint8_t> hugeArmour = good;
    // The sum is 119. MakeCard sets one armour flag, so the byte there must be 1; if the record
    // layout changes ahead of this field, the test stops here instead of damaging some other
    // field.
    ASSERT_EQ(hugeArmour[armourCount], 1);
    // Changing the top byte turns the count 1 into 0x70000001, far more flags than there are bytes
    // left. With 0x80 the sign bit is set, and a negative count is a format error, not an end of
    // stream.
    hugeArmour[armourCount + 3] = 0x70;
    EXPECT_THROW(LoadCards(hugeArmour), EndOfStreamException);
    hugeArmour[armourCount + 3] = 0x80;  // negative
    EXPECT_THROW(LoadCards(hugeArmour), FormatException);
}

TEST_F(CardsDBTest, AnInvalidCardIsNeitherStoredNorWritten) {
    CardData bad = MakeCard(2, "bad");
    bad.amountRestriction = -1;
    EXPECT_THROW(CardsDB::SetItems({MakeCard(1), bad}), CardDataException);

    CardData trigger = MakeCard(3, "no_parameters");
    trigger.isTrigger = true;  // but no trigger parameters
    BinaryWriter writer;
    // The card is checked before its first byte goes out, so a refused card leaves no half record
    // in the writer.
    EXPECT_THROW(trigger.WriteData(writer), CardDataException);
    EXPECT_EQ(writer.Size(), 0u);
}

TEST_F(CardsDBTest, SaveChecksEveryCardBeforeItWritesAByte) {
    // Card 2's chain names a card the table lacks: found only after card 1 would have been written.
    CardData broken = MakeCard(2);
    broken.greaterCardId = 77;
    // SetItems accepts the link to 77, as it looks at each card by itself; Save is what finds the
    // gap.
    CardsDB::SetItems({MakeCard(1), broken});
    BinaryWriter writer;
    EXPECT_THROW(CardsDB().Save(writer), RecordNotFoundException);
    EXPECT_EQ(writer.Size(), 0u);
}

TEST_F(CardsDBTest, ACycleInTheLesserChainFailsTheLoad) {
    std::vector<CardData> cards = {MakeCard(7), MakeCard(8)};
    cards[0].lesserCardId = 8;
    cards[1].lesserCardId = 7;
    BinaryWriter writer;
    // The file is put together by hand as version byte, int32 count and records, because CardsFile
    // goes through Save, which checks the cards first.
    writer.WriteByte(CardsDB::VERSION);
    writer.WriteInt32(2);
    for (const CardData& card : cards) {
        card.WriteData(writer);
    }
    EXPECT_EQ(LoadError(writer.Take()),
              "Bad card config #7: detected cycle in lesser_card_id. Check table bk_data.cards for whole "
              "card #7 chain");
    // Both cards are already stored when the cycle is found, as a link may point to a card later
    // in the file.
    EXPECT_EQ(CardsDB::Count(), 2);

    // Clears the lesser links so that they cannot be the fault reported, then makes 7 point to 8
    // and 8 to itself. The message names card 7, where the walk began, although the loop is on
    // card 8.
    cards[0].lesserCardId = 0;
    cards[1].lesserCardId = 0;
    cards[0].greaterCardId = 8;
    cards[1].greaterCardId = 8;
    CardsDB::SetItems(cards);
    try {
        CardsDB::Link();
        ADD_FAILURE() << "no cycle found";
    } catch (const CardDataException& e) {
        EXPECT_STREQ(
            e.what(),
            "Bad card config #7: detected cycle in greater_card_id. Check table bk_data.cards for whole "
            "card #7 chain");
    }
}

TEST_F(CardsDBTest, GetOfZeroIsNoCardAndOfAMissingIdThrows) {
    CardsDB::SetItems({MakeCard(1)});
    // Id 0 means no card, as it does in the chain links, so it gives null instead of throwing.
    EXPECT_EQ(CardsDB::Get(0), nullptr);
    try {
        CardsDB::Get(12);
        ADD_FAILURE() << "no throw";
    } catch (const RecordNotFoundException& e) {
        EXPECT_STREQ(e.what(), "Requested card does not exits: 12");
    }
}

TEST_F(CardsDBTest, ALaterCardWithTheSameIdReplacesTheEarlierInPlace) {
    CardsDB::SetItems({MakeCard(1, "first"), MakeCard(2, "second"), MakeCard(1, "again")});
    std::vector<std::string> names;
    for (const CardData& card : CardsDB::Iterator()) {
        names.push_back(card.name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"again", "second"}));
}

TEST_F(CardsDBTest, ChainQueriesBeforeAndAfterLink) {
    std::vector<CardData> cards = MakeChain(10, 3);
    cards[0].craftGroup = -1;
    cards.push_back(MakeCard(20, "alone"));
    CardsDB::SetItems(cards);

    // The same answers are expected twice: first by following ids from card to card, then after
    // Link. In the chain 10, 11, 12 the level is the number of steps down to the base, so card 12
    // has level 2, and maxLevel is 2 for all three.
    for (const bool linked : {false, true}) {
        if (linked) {
            CardsDB::Link();
        }
        SCOPED_TRACE(linked ? "linked" : "walking");
        const CardsDB::Record base = CardsDB::Get(10);
        const CardsDB::Record middle = CardsDB::Get(11);
        const CardsDB::Record top = CardsDB::Get(12);
        EXPECT_EQ(base->level(), 0);
        EXPECT_EQ(middle->level(), 1);
        EXPECT_EQ(top->level(), 2);
        for (const CardsDB::Record& card : {base, middle, top}) {
            EXPECT_EQ(card->maxLevel(), 2);
            EXPECT_TRUE(card->IsOneOfLevelUpgrade(10));
            EXPECT_TRUE(card->IsOneOfLevelUpgrade(12));
            EXPECT_FALSE(card->IsOneOfLevelUpgrade(20));
            EXPECT_FALSE(card->IsAvailableToPlayer());  // the base's craft group is -1
        }
        const CardsDB::Record alone = CardsDB::Get(20);
        EXPECT_EQ(alone->level(), 0);
        EXPECT_EQ(alone->maxLevel(), 0);
        EXPECT_TRUE(alone->IsAvailableToPlayer());
        EXPECT_TRUE(alone->IsOneOfLevelUpgrade(*alone));
    }
}

TEST_F(CardsDBTest, AWalkOverAnUncheckedCycleStopsWithTheCycleMessage) {
    std::vector<CardData> cards = {MakeCard(7), MakeCard(8), MakeCard(9)};
    // 7 leads to 8, 8 to 9 and 9 back to 8. The walk from 7 never meets its start again, so
    // comparing with the first card alone would not end it. Link has not been called, so level()
    // has to notice the cycle itself.
    cards[0].lesserCardId = 8;
    cards[1].lesserCardId = 9;
    cards[2].lesserCardId = 8;
    CardsDB::SetItems(cards);
    EXPECT_THROW(CardsDB::Get(7)->level(), CardDataException);
    // Two cards naming each other: the availability walk's own message.
    cards[2].lesserCardId = 0;
    // Now 7 and 8 name each other, so the second step is back at the starting card, and the
    // message gives both ids.
    cards[1].lesserCardId = 7;
    CardsDB::SetItems(cards);
    try {
        CardsDB::Get(7)->IsAvailableToPlayer();
        ADD_FAILURE() << "no throw";
    } catch (const CardDataException& e) {
        EXPECT_STREQ(e.what(),
                     "Bad card config. Card id:7. Wrong lesserCardId: 8 (the same as card id, cyclic link)");
    }
}

// A card reaches its weapon in steps: weaponId 104 is a look, the look's dataId 4 is the weapon,
// and the weapon's ammoType 2 is the ammo with 30 percent miss damage. If the look or the weapon
// is missing, Link does not throw; the card stays without a weapon and answers None and -1.
TEST_F(CardsDBTest, LinkFindsEachCardsWeaponThroughItsLook) {
    WeaponData weapon;
    weapon.id = 4;
    weapon.ammoType = 2;
    weapon.attackRange = WeaponData::AttackRange::Melee;
    WeaponsDB::Instance().AddItem(Serializer::GetData(weapon));
    WeaponVisualData look;
    look.id = 104;
    look.dataId = 4;
    WeaponVisualData orphanLook;
    orphanLook.id = 105;
    orphanLook.dataId = 99;
    WeaponsVisualDB::Instance().AddItem(Serializer::GetData(look));
    WeaponsVisualDB::Instance().AddItem(Serializer::GetData(orphanLook));
    AmmoData ammo;
    ammo.id = 2;
    ammo.missDamagePercent = 30;
    AmmoDB::Instance().AddItem(Serializer::GetData(ammo));

    std::vector<CardData> cards = {MakeCard(1), MakeCard(2), MakeCard(3)};
    cards[0].weaponId = 104;
    cards[1].weaponId = 105;  // the look's weapon is missing
    cards[2].weaponId = 333;  // the look is missing
    CardsDB::SetItems(cards);
    CardsDB::Link();

    const CardsDB::Record armed = CardsDB::Get(1);
    ASSERT_NE(armed->weapon, nullptr);
    EXPECT_EQ(armed->weapon->id, 4);
    EXPECT_EQ(armed->GetAttackRange(), WeaponData::AttackRange::Melee);
    EXPECT_EQ(armed->GetMissDamagePercent(), 30);
    for (const std::int32_t id : {2, 3}) {
        const CardsDB::Record unarmed = CardsDB::Get(id);
        EXPECT_EQ(unarmed->weapon, nullptr);
        EXPECT_EQ(unarmed->GetAttackRange(), WeaponData::AttackRange::None);
        EXPECT_EQ(unarmed->GetMissDamagePercent(), -1);
    }
}

}  // namespace
}  // namespace BrasskeepServer::GameData
