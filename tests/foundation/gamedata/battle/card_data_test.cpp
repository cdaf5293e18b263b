/*
 * Tests what a single card answers about itself: whether it is valid, how an export row builds it,
 * and what its action, trigger, armour and targeting fields mean. Most tests take the valid card
 * from MakeCard, change the fields under test and query it, so the other fields keep their
 * defaults. Target queries run against fake units and cells, and the spawn test fills the units
 * table first.
 */
#include "foundation/gamedata/battle/card_data.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/data/values_map.h"
#include "tests/foundation/gamedata/battle/battle_table_fixtures.h"
#include "tests/support/capture_log.h"

namespace BrasskeepServer::GameData {
namespace {

using namespace BattleTablesTest;
using ActionType = CardData::ActionType;
using AccountTypes::ArmorType;

class CardDataTest : public EmptyBattleTables {};

// Returns an empty string when the card passes. Other exception types are not caught, so they fail
// the test instead of looking like a message.
std::string ValidationMessage(const CardData& card) {
    try {
        card.Validate();
    } catch (const CardDataException& e) {
        return e.what();
    }
    return "";
}

TEST_F(CardDataTest, ValidationNamesTheCardAndTheFault) {
    CardData card = MakeCard(5, "x");
    card.rarity = CardData::Rarity::Rare;
    card.amountRestriction = 0;
    EXPECT_EQ(ValidationMessage(card),
              "Card CardData(card_id: 5; name: 'x'; rarity: Rare;) amountRestriction wrong params: 0");

    // Each step repairs the fault before it, since validation reports one fault at a time and
    // would not reach the new one.
    card.amountRestriction = 2;
    card.armorCompatibility.clear();
    EXPECT_EQ(ValidationMessage(card),
              "Card CardData(card_id: 5; name: 'x'; rarity: Rare;) armorCompatibility wrong data");

    card.armorCompatibility = {true};
    // No byte can hold 300, as the limit is 255. The message must show the number itself, not 44,
    // which is what a cut to one byte would leave.
    card.type = static_cast<CardData::Type>(300);
    EXPECT_EQ(ValidationMessage(card),
              "Card CardData(card_id: 5; name: 'x'; rarity: Rare;) type does not fit in a byte: 300");
}

// Every column of a card without trigger, with the given overrides.
ValuesMap CardRow(std::int32_t id) {
    ValuesMap row;
    for (const char* column : {"second_name_id",
                               "description_template_id",
                               "backside_text_id",
                               "effort",
                               "type",
                               "selection_type",
                               "targets_type",
                               "targets_num",
                               "area_type",
                               "action_type",
                               "action_parameter1",
                               "action_parameter2",
                               "action_parameter3",
                               "action_visual_effect",
                               "additional_action_type",
                               "additional_action_parameter1",
                               "additional_action_parameter2",
                               "additional_action_parameter3",
                               "additional_action_visual_effect",
                               "additional_action_target",
                               "hand_type",
                               "accuracy",
                               "range",
                               "radius",
                               "move_points_bonus",
                               "ammo_capacity",
                               "weapon",
                               "lesser_card_id",
                               "greater_card_id",
                               "rarity",
                               "craft_group",
                               "trigger_condition1_type",
                               "trigger_condition1_check_when",
                               "trigger_condition2_type",
                               "trigger_condition2_check_when"}) {
        // Zero in both trigger condition types makes this a card without trigger, which must build
        // although the trigger parameter and action columns are absent.
        row.Set(column, 0);
    }
    row.Set("id", id);
    row.Set("name", std::string("row_card"));
    row.Set("image_name", std::string("art"));
    row.Set("amount_restriction", 2);
    // Armour columns are numbered from 0 and read up to the first missing number, so these two
    // give the flags {true, false}.
    row.Set("armor_type0_compatible", true);
    row.Set("armor_type1_compatible", false);
    row.Set("trigger_card_remains", true);
    row.Set("indestructible", false);
    return row;
}

TEST_F(CardDataTest, AnExportRowBuildsTheCardItNames) {
    ValuesMap row = CardRow(40);
    row.Set("action_parameter1", 3);
    row.Set("action_parameter3", 7);
    row.Set("armor_type3_compatible", true);  // after a gap: not read
    const CardData plain(row);
    EXPECT_EQ(plain.actionParameters, (std::array<std::int32_t, 3>{3, 0, 7}));
    EXPECT_EQ(plain.armorCompatibility, (std::vector<bool>{true, false}));
    EXPECT_FALSE(plain.isTrigger);
    EXPECT_FALSE(plain.triggerParameters.has_value());
    // The row's trigger_card_remains is taken over even without a trigger. The binary card file
    // differs: there a card without trigger loses this flag.
    EXPECT_TRUE(plain.isNotDroppableTrigger);

    // A trigger card needs its trigger columns too.
    row.Set("trigger_condition2_type", 6);
    // A second condition of type 6 makes the card a trigger although the first is still 0. Missing
    // columns give std::invalid_argument, not a CardDataException.
    EXPECT_THROW(CardData{row}, std::invalid_argument);
    for (const char* column :
         {"trigger_condition1_param1", "trigger_condition1_param2", "trigger_condition2_param1",
          "trigger_action_type", "trigger_action_parameter1", "trigger_action_parameter2",
          "trigger_action_parameter3", "trigger_action_visual_effect", "trigger_action_target"}) {
        row.Set(column, 1);
    }
    // The 9 stands out from the 1 in the other three parameter columns, so {1, 1, 1, 9} shows this
    // column landing in the last place.
    row.Set("trigger_condition2_param2", 9);
    row.Set("trigger_action_type", 4);
    const CardData trigger(row);
    EXPECT_TRUE(trigger.isTrigger);
    EXPECT_EQ(trigger.triggerParameters, (std::array<std::int32_t, 4>{1, 1, 1, 9}));
    EXPECT_EQ(trigger.triggerAction, ActionType::ModifyParam);

    row.Set("amount_restriction", 0);
    EXPECT_THROW(CardData{row}, CardDataException);
}

// The unit has 3 move points. A jump ignores them and gives its raw range of 30, in tenths of a
// cell. A damage card of type UseNoMove gives 0 despite its bonus of 2. A Move card adds its
// bonus: 1 + 3 = 4.
TEST_F(CardDataTest, MovePointsOrJumpRangeByKind) {
    const FakeUnit unit{.movePoints = 3};
    CardData jump = MakeCard(1);
    jump.type = CardData::Type::UseNoMove;
    jump.actionType = ActionType::Jump;
    jump.range = 30;
    EXPECT_EQ(jump.GetMovePointsOrJumpRange(unit), 30);

    CardData shot = MakeCard(2);
    shot.type = CardData::Type::UseNoMove;
    shot.actionType = ActionType::Damage;
    shot.movePoints = 2;
    EXPECT_EQ(shot.GetMovePointsOrJumpRange(unit), 0);

    CardData move = MakeCard(3);
    move.type = CardData::Type::Move;
    move.actionType = ActionType::None;
    move.movePoints = 1;
    EXPECT_EQ(move.GetMovePointsOrJumpRange(unit), 4);
}

// A teleport needs both a jump action and the armour flag at index 1. With {true} that index does
// not exist, which counts as not compatible. The flag is then restored so that the last false can
// come from the action alone.
TEST_F(CardDataTest, TeleportIsAJumpTheJuggernautCanCarry) {
    CardData card = MakeCard(1);
    card.actionType = ActionType::Jump;
    card.armorCompatibility = {false, true};
    EXPECT_TRUE(card.IsTeleport());
    card.armorCompatibility = {true};
    EXPECT_FALSE(card.IsTeleport());
    card.armorCompatibility = {false, true};
    card.actionType = ActionType::Damage;
    EXPECT_FALSE(card.IsTeleport());
}

TEST_F(CardDataTest, ArmourTypesOutsideTheFlagsAreIncompatible) {
    CardData card = MakeCard(1);
    // Three flags cover the armour numbers 0 to 2. Both 3, one past the end, and -1 must give
    // false rather than read outside the vector.
    card.armorCompatibility = {true, true, true};
    EXPECT_TRUE(card.IsCompatibleArmorType(ArmorType::Scout));
    EXPECT_FALSE(card.IsCompatibleArmorType(static_cast<ArmorType>(3)));
    EXPECT_FALSE(card.IsCompatibleArmorType(static_cast<ArmorType>(-1)));
}

TEST_F(CardDataTest, RangeIsInTenthsOfACell) {
    CardData card = MakeCard(1);
    card.range = 35;
    EXPECT_FLOAT_EQ(card.GetRange(), 3.5f);
}

// The duration is the third parameter of a status action, looked for in the main action, then the
// additional one, then the trigger. The test fills them in the opposite order, so the answer
// changes from 4 to 3 to 2. Without a status action it is -1.
TEST_F(CardDataTest, StatusDurationComesFromTheFirstStatusAction) {
    CardData card = MakeCard(1);
    EXPECT_EQ(card.GetStatusDuration(), -1);
    EXPECT_FALSE(card.IsApplyStatus());

    card.isTrigger = true;
    card.triggerAction = ActionType::StatusUnitUseCard;
    card.triggerParameters = std::array<std::int32_t, 4>{};
    card.triggerActionParameters = std::array<std::int32_t, 3>{0, 0, 4};
    EXPECT_EQ(card.GetStatusDuration(), 4);

    card.additionalActionType = ActionType::StatusUnitStartTurn;
    card.additionalActionParameters = {0, 0, 3};
    EXPECT_EQ(card.GetStatusDuration(), 3);

    card.actionType = ActionType::StatusUnitStartTurn;
    card.actionParameters = {0, 0, 2};
    EXPECT_EQ(card.GetStatusDuration(), 2);
    EXPECT_TRUE(card.IsApplyStatus());
}

// For Defence the first parameter is the direction and the second the points: {0, 2, 0} gives 2,
// while {1, 2, 0} takes away and reports 0. AddDefenceIfMoreHealthPercent counts as giving defence
// with those same parameters.
TEST_F(CardDataTest, DefenceGivingCardsAndTheirPoints) {
    CardData card = MakeCard(1);
    card.actionType = ActionType::Defence;
    card.actionParameters = {0, 2, 0};
    EXPECT_TRUE(card.IsGiveDefence());
    EXPECT_EQ(card.GetDefencePoints(), 2);
    card.actionParameters = {1, 2, 0};  // a decrease
    EXPECT_FALSE(card.IsGiveDefence());
    EXPECT_EQ(card.GetDefencePoints(), 0);
    card.actionType = ActionType::AddDefenceIfMoreHealthPercent;
    EXPECT_TRUE(card.IsGiveDefence());
}

TEST_F(CardDataTest, TriggerCheckedWhenThisCardIsUsedFiresNeitherFromHandNorEquipment) {
    CardData card = MakeCard(1);
    card.isTrigger = true;
    card.firstTriggerCheckType = TriggerConditions::CheckWhenType::WhenWeUseThis;
    EXPECT_FALSE(card.TriggerCanBeUsedFromHand());
    EXPECT_FALSE(card.TriggerCanBeUsedFromEquipment());

    // With this check the card type decides the place: the default type fires from hand, and Equip
    // moves the trigger to equipment. With WhenWeUseThis the default-typed card was refused in
    // both.
    card.firstTriggerCheckType = TriggerConditions::CheckWhenType::WhenUseOnUs;
    EXPECT_TRUE(card.TriggerCanBeUsedFromHand());
    card.type = CardData::Type::Equip;
    EXPECT_FALSE(card.TriggerCanBeUsedFromHand());
    EXPECT_TRUE(card.TriggerCanBeUsedFromEquipment());
}

TEST_F(CardDataTest, ValidTargetsByTargetingAndCell) {
    const FakeUnit user{.team = 0};
    const FakeUnit ally{.team = 0};
    const FakeUnit enemy{.team = 1};
    const FakeUnit hidden{.team = 1, .targetable = false};
    const FakeCell allyCell{.occupant = &ally, .busy = true};
    const FakeCell enemyCell{.occupant = &enemy, .busy = true};
    const FakeCell hiddenCell{.occupant = &hidden, .busy = true};
    const FakeCell emptyCell{};
    const FakeCell busyEmptyCell{.busy = true};
    const FakeCell wallCell{.shootable = false};

    using S = CardData::SelectionType;
    using T = CardData::TargetType;
    struct Case {
        S selection;
        T target;
        const FakeCell* cell;
        bool valid;
    };
    // Unit selection looks at the occupant, who must be targetable and on the right side. Cell
    // selection does not compare sides, so Cell with Enemy accepts the ally's cell. It refuses a
    // busy cell without a unit, yet allyCell is busy too and passes because someone stands on it.
    const Case cases[] = {
        {S::Unit, T::Enemy, &enemyCell, true},
        {S::Unit, T::Enemy, &allyCell, false},
        {S::Unit, T::Ally, &allyCell, true},
        {S::Self, T::Everyone, &enemyCell, true},
        {S::Unit, T::Everyone, &hiddenCell, false},
        {S::Unit, T::Everyone, &emptyCell, false},
        {S::Unit, T::EmptyCell, &allyCell, false},
        {S::Cell, T::EmptyCell, &emptyCell, true},
        {S::Cell, T::EmptyCell, &busyEmptyCell, false},
        {S::Cell, T::EmptyCell, &enemyCell, false},
        {S::Cell, T::Everyone, &emptyCell, true},
        {S::Cell, T::Everyone, &wallCell, false},
        {S::Cell, T::Everyone, &busyEmptyCell, false},
        {S::Cell, T::Enemy, &allyCell, true},
        {S::Cell, T::Everyone, nullptr, false},
    };
    for (const Case& c : cases) {
        CardData card = MakeCard(1);
        card.selectionType = c.selection;
        card.targetType = c.target;
        EXPECT_EQ(card.IsValidTarget(&user, c.cell), c.valid)
            << static_cast<int>(c.selection) << " " << static_cast<int>(c.target);
    }

    CardData shot = MakeCard(1);
    shot.selectionType = S::Unit;
    shot.targetType = T::Enemy;
    const FakeUnit placed{.team = 1, .cell = &enemyCell};
    EXPECT_TRUE(shot.IsValidTarget(&user, &placed));
    // The cast says which pointer type is meant, which a bare nullptr would not. A missing target
    // and a missing user both give false.
    EXPECT_FALSE(shot.IsValidTarget(&user, static_cast<const FakeUnit*>(nullptr)));
    EXPECT_FALSE(shot.IsValidTarget(static_cast<const FakeUnit*>(nullptr), &enemyCell));
}

// An ally is no direct target of a card aimed at enemies. A radius of 1 takes it in all the same,
// but once the action is Heal the aim counts again.
TEST_F(CardDataTest, SplashTakesEveryTargetableUnitOfADamageCard) {
    const FakeUnit user{.team = 0};
    const FakeUnit ally{.team = 0};
    const FakeCell allyCell{.occupant = &ally, .busy = true};
    CardData card = MakeCard(1);
    card.selectionType = CardData::SelectionType::Unit;
    card.targetType = CardData::TargetType::Enemy;
    EXPECT_TRUE(card.IsValidRadiusTarget(&user, &allyCell));  // no splash: every cell
    card.radius = 1;
    EXPECT_TRUE(card.IsValidRadiusTarget(&user, &allyCell));
    card.actionType = ActionType::Heal;
    EXPECT_FALSE(card.IsValidRadiusTarget(&user, &allyCell));
}

TEST_F(CardDataTest, UsefulnessHints) {
    CardData heal = MakeCard(1);
    heal.actionType = ActionType::Heal;
    // The template argument is written out because a null user gives no unit type to deduce. A
    // heal is useful at 7 of 10 health but not at 8.
    EXPECT_TRUE(heal.IsUsefulForTarget<FakeUnit>(nullptr, FakeUnit{.health = 7, .maxHealth = 10}));
    EXPECT_FALSE(heal.IsUsefulForTarget<FakeUnit>(nullptr, FakeUnit{.health = 8, .maxHealth = 10}));

    CardData shield = MakeCard(2);
    shield.actionType = ActionType::Defence;
    shield.targetType = CardData::TargetType::Ally;
    shield.actionParameters = {1, 1, 0};
    EXPECT_FALSE(shield.IsUsefulForTarget<FakeUnit>(nullptr, FakeUnit{.defencePoints = 1}));
    EXPECT_TRUE(shield.IsUsefulForTarget<FakeUnit>(nullptr, FakeUnit{.defencePoints = 0}));
}

TEST_F(CardDataTest, SpawnedUnitTypeComesFromTheUnitsTable) {
    UnitData bomb;
    bomb.id = 402;
    bomb.type = UnitType::Grenade;
    // The card finds the unit by the id in its first action parameter. In this table 402 is a
    // Grenade, hence a grenade throw.
    UnitsDB::SetItems({bomb});

    CardData card = MakeCard(1);
    card.actionType = ActionType::SpawnUnit;
    card.actionParameters = {402, 0, 0};
    EXPECT_TRUE(card.IsThrowGrenade());

    card.actionParameters = {999, 0, 0};
    // Must exist before the call whose error it collects. An unknown unit id is logged and
    // answered with None instead of throwing.
    BrasskeepTest::CaptureLog log;
    EXPECT_EQ(card.GetSpawnUnitType(), UnitType::None);
    EXPECT_EQ(log.Errors(), std::vector<std::string>{"Requested unit data not found: 999"});

    card.actionType = ActionType::Damage;
    EXPECT_EQ(card.GetSpawnUnitDataId(), 0);
    EXPECT_EQ(card.GetSpawnUnitType(), UnitType::None);
}

TEST_F(CardDataTest, HandsAndAmmo) {
    CardData card = MakeCard(1);
    EXPECT_EQ(card.GetHandsCount(), 0);
    card.handType = CardData::HandType::TwoHanded;
    EXPECT_EQ(card.GetHandsCount(), 2);
    card.handType = CardData::HandType::LeftHanded;
    EXPECT_EQ(card.GetHandsCount(), 1);
    // No capacity has been set yet, and that counts as endless ammo; a capacity of 4 ends it.
    EXPECT_TRUE(card.InfiniteAmmo());
    card.ammoCapacity = 4;
    EXPECT_FALSE(card.InfiniteAmmo());
}

}  // namespace
}  // namespace BrasskeepServer::GameData
