/*
 * Checks when a buff fires, on whom its card is played, and what happens to its use counter and
 * saved form. The fixture fills the card table, builds a server level with a replica, and places
 * an owner; a test then sets up a buff, gives it the owner and raises an event through the general
 * check or the check made for that event. A firing can be seen in the driver's lines and card
 * uses, in the health of the healed units and in the buff's counter. These can differ: some
 * firings count a use and play nothing, others play and count nothing.
 */
#include "rules/buffs/buff.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "foundation/gamedata/battle/cards_db.h"
#include "foundation/io/binary_reader.h"
#include "foundation/io/binary_writer.h"
#include "rules/cards/use_card_processor.h"
#include "rules/units/server_unit.h"
#include "tests/rules/support/action_fixtures.h"
#include "tests/rules/support/rules_fixtures.h"
#include "tests/rules/support/twin_levels.h"
#include "tests/support/error_of.h"
#include "tests/support/scripted_random.h"

namespace BrasskeepServer {
namespace {

using Actions::ActionType;
using BrasskeepTest::ErrorOf;
using BrasskeepTest::MakeCard;
using BrasskeepTest::MakeUnitData;
using BrasskeepTest::ScopedRandom;
using CardData = GameData::CardData;
using Condition = Buff::ConditionType;
using Event = Buff::EventType;
using Use = Buff::UseType;
using Lines = std::vector<std::string>;

// These ids are the keys for CardsDB::Get. The saved-form test writes kHeal as a single byte
// followed by three zeros, so it has to stay below 256.
constexpr int kHeal = 70;
constexpr int kMove = 71;
constexpr int kSniper = 72;
constexpr int kTwoHanded = 73;
constexpr int kShield = 74;
constexpr int kChanceTrigger = 75;

std::shared_ptr<const GameData::WeaponData> Weapon(GameData::WeaponData::AttackRange range,
                                                   std::int32_t tags) {
    // The weapon is copied before it is changed, so the fields not set here keep the values
    // MakeWeapon gives them.
    auto weapon = std::make_shared<GameData::WeaponData>(*BrasskeepTest::MakeWeapon(1, 1));
    weapon->attackRange = range;
    weapon->tags = tags;
    return weapon;
}

// The buff card heals whoever plays it by 1 (times the power); the others are the cards a card-used
// condition looks at.
std::vector<CardData> BuffCards() {
    CardData heal = MakeCard(kHeal, 0, CardData::AreaType::Round);
    heal.selectionType = CardData::SelectionType::Self;
    heal.actionType = ActionType::Heal;
    heal.actionParameters = {1, 0, 0};
    CardData move = MakeCard(kMove);
    move.type = CardData::Type::Move;
    CardData sniper = MakeCard(kSniper);
    sniper.type = CardData::Type::Equip;
    sniper.weapon = Weapon(GameData::WeaponData::AttackRange::Ranged,
                           static_cast<std::int32_t>(GameData::WeaponData::Tags::SniperRifle));
    // This card is two-handed but has no tags, while the sniper has the rifle tag but no hand type
    // set here. Each can therefore satisfy its own weapon condition and fail the other's.
    CardData twoHanded = MakeCard(kTwoHanded);
    twoHanded.handType = CardData::HandType::TwoHanded;
    twoHanded.weapon = Weapon(GameData::WeaponData::AttackRange::Ranged, 0);
    CardData shield = MakeCard(kShield);
    shield.selectionType = CardData::SelectionType::Self;
    shield.actionType = ActionType::Defence;
    shield.actionParameters = {0, 1, 0};
    // The copy has to come after the heal fields are set, so that a firing of this card also heals
    // its player by 1. The chance of 40 means a draw of 10 holds and a draw of 50 fails.
    CardData trigger = heal;
    trigger.id = kChanceTrigger;
    trigger.isTrigger = true;
    trigger.firstTriggerCondition = TriggerConditions::Type::Chance;
    trigger.triggerParameters = std::array<std::int32_t, 4>{40, 0, 0, 0};
    trigger.triggerAction = ActionType::Heal;
    trigger.triggerActionParameters = {1, 0, 0};
    trigger.triggerActionTargetType = CardData::AdditionActionTargetType::Self;
    return {heal, move, sniper, twoHanded, shield, trigger};
}

// The owner (team 0) at (2, 2) with health 2 of 10, on a 6 x 6 battle.
class BuffTest : public BrasskeepTest::RulesTables {
  protected:
    // The order matters: the cards must be in the table before Make looks up the heal card, and
    // the twin levels must exist before Add places the owner on them.
    void SetUp() override {
        RulesTables::SetUp();
        BrasskeepTest::AddCoverRecords();
        GameData::CardsDB::SetItems(BuffCards());
        twins = std::make_unique<BrasskeepTest::TwinLevels>("......\n......\n......\n......\n......\n......");
        owner = Add(0, 2, 2);
    }
    // The levels go first, while the records and tables they were built with still exist. The
    // owner and other unit pointers must not be used after this.
    void TearDown() override {
        twins.reset();
        BrasskeepTest::ClearBattleRecords();
        RulesTables::TearDown();
    }
    // Places a unit on the twin levels and lowers its health on both copies, so that the replica
    // still equals the server before a play. Health 2 of 10 leaves room for 8 points of healing,
    // enough for each amount checked below to show in full. The growing data id gives every added
    // unit its own data.
    ServerUnit* Add(std::int32_t team, int i, int j, UnitType type = UnitType::Unit) {
        ServerUnit* unit = twins->AddUnit(MakeUnitData(++dataIds, type), team, i, j);
        unit->health = 2;
        twins->Replica(unit)->health = 2;
        return unit;
    }
    // A buff of the owner that plays the heal card.
    Buff Make(Condition condition, Event event, Use use, std::int32_t useCount = -1, std::int32_t value = 0) {
        Buff buff;
        buff.Setup(condition, event, use, Buff::SpecialType::Normal, GameData::CardsDB::Get(kHeal), useCount,
                   value);
        // The owner comes after Setup because SetOwner checks the card against the condition, as
        // the trigger test shows.
        buff.SetOwner(owner);
        return buff;
    }
    // Who played which card, as the driver heard it.
    const Lines& Plays() const { return twins->driver.lines; }
    // Builds the line expected from the driver for a heal played on this unit. It reads the unit's
    // current cell, so a unit moved after the play would give a different line. For the owner the
    // line ends in "70 (2 , 2)".
    std::string Play(const ServerUnit* unit) const {
        const CellData* cell = unit->GetCell();
        return "card used " + std::to_string(unit->id) + " " + std::to_string(kHeal) + " (" +
               std::to_string(cell->i) + " , " + std::to_string(cell->j) + ")";
    }

    std::unique_ptr<BrasskeepTest::TwinLevels> twins;
    ServerUnit* owner = nullptr;
    int dataIds = 0;
};

// Four matching events are raised for each use count. A count of 2 gives two plays and leaves the
// buff spent, -1 gives all four and leaves it usable, and 0 makes it spent from the start. The
// counter follows the plays, even when there is no limit.
TEST_F(BuffTest, AUseCountOfTwoFiresTwiceThenStopsAndMinusOneNeverStops) {
    struct Case {
        std::int32_t useCount;
        std::size_t plays;
    };
    for (const Case c : {Case{2, 2}, Case{-1, 4}, Case{0, 0}}) {
        // The driver is shared by the cases, so its lines from the previous case would be added to
        // this one's.
        twins->driver.lines.clear();
        Buff buff = Make(Condition::None, Event::UnitTurn, Use::UseCardOnSelf, c.useCount);
        buff.CheckAndApply(Event::TakeDamage);  // not its event
        for (int i = 0; i < 4; ++i) {
            buff.CheckAndApply(Event::UnitTurn);
        }
        EXPECT_EQ(Plays().size(), c.plays) << "use count " << c.useCount;
        EXPECT_EQ(buff.GetUseCounter(), static_cast<std::int32_t>(c.plays));
        EXPECT_EQ(buff.CanBeUsed(), c.useCount == -1) << "use count " << c.useCount;
    }
}

TEST_F(BuffTest, APlayIsACardUseReportedToTheDriverThatTheReplicaReplays) {
    Buff buff = Make(Condition::None, Event::UnitEndTurn, Use::UseCardOnSelf);
    {
        // No draws are scripted, because a plain heal has nothing to roll.
        ScopedRandom none;
        buff.CheckAndApply(Event::UnitEndTurn);
    }
    EXPECT_EQ(owner->health, 3);
    ASSERT_EQ(twins->driver.cardUses.size(), 1u);
    CardUsedReport& report = twins->driver.cardUses[0];
    // Comparing the fields as one vector prints all of them on a failure. The two 2s are the
    // owner's cell, so a card played on oneself is aimed at one's own cell.
    EXPECT_EQ((std::vector<std::int32_t>{report.unitId, report.cardId, report.targetI, report.targetJ,
                                         report.action, report.cardIndex, report.actionPoints,
                                         report.equipSlotIndex}),
              (std::vector<std::int32_t>{owner->id, kHeal, 2, 2, 4, -1, 0, 0}));
    ASSERT_NE(report.processor, nullptr);
    EXPECT_EQ(twins->Replica(owner)->health, 2);  // the replica waits for the report
    // The reported processor is pointed at the replica level and used again. That takes the
    // replica's owner from 2 to 3, after which the whole state of both levels must match, not just
    // the health.
    report.processor->Setup(*twins->replica);
    report.processor->Use();
    EXPECT_EQ(BrasskeepTest::LevelState(*twins->replica), BrasskeepTest::LevelState(*twins->server));
}

// The buff is set up by hand because Make would bind it to the server's owner. The replica has no
// driver to report to, so the counter goes to 1 while the health stays at 2; the replica changes
// only when a reported use is replayed on it.
TEST_F(BuffTest, OnALevelWithoutDriverAFiringCountsButPlaysNothing) {
    ServerUnit* replicaOwner = twins->Replica(owner);
    Buff buff;
    buff.Setup(Condition::None, Event::UnitTurn, Use::UseCardOnSelf, Buff::SpecialType::Normal,
               GameData::CardsDB::Get(kHeal), 1, 0);
    buff.SetOwner(replicaOwner);
    buff.CheckAndApply(Event::UnitTurn);
    EXPECT_EQ(buff.GetUseCounter(), 1);
    EXPECT_EQ(replicaOwner->health, 2);
}

// These four events need more than the event itself, such as the card used or the units killed, so
// the general check throws for them. It does so only for a buff that waits for that event and
// still has uses left.
TEST_F(BuffTest, EventsWithTheirOwnCheckRefuseTheGeneralOne) {
    for (const Event special :
         {Event::CardUsed, Event::KillUnits, Event::TriggersUsed, Event::TriggersUsedOnlyMove}) {
        Buff buff = Make(Condition::None, special, Use::UseCardOnSelf);
        EXPECT_EQ(ErrorOf([&] { buff.CheckAndApply(special); }),
                  "You should check this buff with special function!")
            << static_cast<int>(special);
        // A use count of 0 makes the buff spent at once, and a spent buff returns before the
        // refusal is reached.
        Buff spent = Make(Condition::None, special, Use::UseCardOnSelf, 0);
        EXPECT_EQ(ErrorOf([&] { spent.CheckAndApply(special); }), "no error");
    }
    // The refusal depends on the buff's own event, not just on the one passed in: a UnitTurn buff
    // ignores CardUsed quietly.
    Buff other = Make(Condition::None, Event::UnitTurn, Use::UseCardOnSelf);
    other.CheckAndApply(Event::CardUsed);
    EXPECT_TRUE(Plays().empty());
}

// A condition may need both the right card and the right action. IsReload accepts the sniper card
// with action 16 but not 8, and IsEquippedSniperRifle accepts it with 4 but not 8. BuffCards has
// no card 0, so IsMoveCard fails there while None still fires. IsSummonCompanion does not fire on
// a card use; it is answered by CheckAndApplySpawnUnits.
TEST_F(BuffTest, TheCardUsedConditionsLookAtTheUsedCardAndAction) {
    struct Case {
        Condition condition;
        int cardId;
        std::int32_t action;
        bool fires;
    };
    const Case cases[] = {
        {Condition::IsMoveCard, kMove, 2, true},
        {Condition::IsMoveCard, kHeal, 2, false},
        {Condition::IsMoveCard, 0, 2, false},
        {Condition::IsReload, kSniper, 16, true},
        {Condition::IsReload, kSniper, 8, false},
        {Condition::IsEquippedSniperRifle, kSniper, 4, true},
        {Condition::IsEquippedSniperRifle, kSniper, 8, false},
        {Condition::IsEquippedSniperRifle, kTwoHanded, 4, false},
        {Condition::IsTwoHandedRangedWeapon, kTwoHanded, 4, true},
        {Condition::IsTwoHandedRangedWeapon, kSniper, 4, false},
        {Condition::IsShield, kShield, 4, true},
        {Condition::IsShield, kHeal, 4, false},
        {Condition::IsSummonCompanion, kHeal, 4, false},
        {Condition::None, 0, 2, true},
    };
    for (const Case& c : cases) {
        twins->driver.lines.clear();
        Buff buff = Make(c.condition, Event::CardUsed, Use::UseCardOnSelf);
        buff.CheckAndApplyCardUsed(GameData::CardsDB::Get(c.cardId).get(), c.action);
        EXPECT_EQ(Plays().size(), c.fires ? 1u : 0u) << "condition " << static_cast<int>(c.condition)
                                                     << ", card " << c.cardId << ", action " << c.action;
    }
}

// FreeCardUse does two things for one use: it gives the owner an action point and plays the buff's
// card.
TEST_F(BuffTest, AFreeCardUseOnAReloadGivesOneActionPointAndPlaysTheCard) {
    const std::int32_t points = owner->GetActionPoints();
    Buff free = Make(Condition::IsReload, Event::CardUsed, Use::FreeCardUse, 1);
    free.CheckAndApplyCardUsed(GameData::CardsDB::Get(kSniper).get(), 16);
    EXPECT_EQ(owner->GetActionPoints(), points + 1);
    EXPECT_EQ(Plays(), (Lines{Play(owner)}));
    EXPECT_EQ(free.GetUseCounter(), 1);

    // DecreaseCardEffort does nothing at this point, although its condition holds: no play, and
    // the counter stays 0. The single play still listed is the one from the buff above.
    Buff effort = Make(Condition::IsReload, Event::CardUsed, Use::DecreaseCardEffort, 1);
    effort.CheckAndApplyCardUsed(GameData::CardsDB::Get(kSniper).get(), 16);
    EXPECT_EQ(effort.GetUseCounter(), 0);
    EXPECT_EQ(Plays().size(), 1u);
}

// The number of enemies killed becomes the power of the played card, so three kills turn a heal of
// 1 into a heal of 3 while still being one play.
TEST_F(BuffTest, KillEnemyPlaysWithThePowerOfTheEnemiesKilled) {
    const std::vector<ServerUnit*> enemies{Add(1, 0, 0), Add(1, 0, 1), Add(1, 0, 2)};
    // Neither of these counts as an enemy killed: the first is on the owner's team, and the second
    // is on the other team but is a chest.
    const std::vector<ServerUnit*> noEnemies{Add(0, 5, 5), Add(1, 5, 4, UnitType::Chest)};
    Buff buff = Make(Condition::KillEnemy, Event::KillUnits, Use::UseCardOnSelf);

    buff.CheckAndApplyKillUnits(nullptr, noEnemies, false, false);
    EXPECT_TRUE(Plays().empty());
    EXPECT_EQ(buff.GetUseCounter(), 0);

    buff.CheckAndApplyKillUnits(nullptr, enemies, false, false);
    EXPECT_EQ(owner->health, 5);  // healed by 1 x 3
    ASSERT_EQ(twins->driver.cardUses.size(), 1u);
    EXPECT_EQ(twins->driver.cardUses[0].processor->GetActions().at(0)->GetPower(), 3);

    // The power is for one play only.
    Buff overwatch = Make(Condition::KillEnemyWithOverwatch, Event::KillUnits, Use::UseCardOnSelf);
    // The last argument tells whether the kills were made on overwatch. When it is false this
    // condition fails, so the number of plays stays at 1.
    overwatch.CheckAndApplyKillUnits(nullptr, enemies, false, false);
    EXPECT_EQ(Plays().size(), 1u);
    // The same three enemies are passed, yet the owner goes only from 5 to 6: this condition plays
    // the card at its plain power.
    overwatch.CheckAndApplyKillUnits(nullptr, enemies, false, true);
    EXPECT_EQ(owner->health, 6);
}

// The first number is read by TriggersUsed and the second by TriggersUsedOnlyMove. A count of 0
// for the buff's own kind plays nothing. Otherwise the count is the power: 2 takes the health from
// 2 to 4, then 3 takes it from 4 to 7. Each firing is one use, whatever its power.
TEST_F(BuffTest, TriggersUsedPlaysWithThePowerOfTheTriggersOfItsKind) {
    Buff onlyMove = Make(Condition::None, Event::TriggersUsedOnlyMove, Use::UseCardOnSelf);
    onlyMove.CheckAndApplyTriggersUsed(2, 0);
    EXPECT_TRUE(Plays().empty());
    onlyMove.CheckAndApplyTriggersUsed(0, 2);
    EXPECT_EQ(owner->health, 4);
    Buff any = Make(Condition::None, Event::TriggersUsed, Use::UseCardOnSelf);
    any.CheckAndApplyTriggersUsed(3, 0);
    EXPECT_EQ(owner->health, 7);
    EXPECT_EQ(any.GetUseCounter(), 1);
}

// One spawn plays the card twice, first on the pet and then on the owner, but counts as a single
// use. A use count of 1 is therefore enough for both plays and leaves the buff spent. A mine or a
// null unit is no companion, and costs no use.
TEST_F(BuffTest, ACompanionSpawnPlaysOnThePetAndTheOwnerForOneUse) {
    ServerUnit* pet = Add(0, 3, 3, UnitType::Pet);
    ServerUnit* mine = Add(0, 4, 4, UnitType::Mine);
    Buff buff = Make(Condition::IsSummonCompanion, Event::UnitSpawned, Use::UseCardOnSelfAndCompanion, 1);
    buff.CheckAndApplySpawnUnits(mine);
    buff.CheckAndApplySpawnUnits(nullptr);
    EXPECT_TRUE(Plays().empty());
    buff.CheckAndApplySpawnUnits(pet);
    EXPECT_EQ(Plays(), (Lines{Play(pet), Play(owner)}));
    EXPECT_EQ(buff.GetUseCounter(), 1);
    EXPECT_FALSE(buff.CanBeUsed());
}

// The buff's value is the radius here. With 2, the unit at (2, 4) is exactly on the edge and is
// healed, while the one at (5, 5) is too far. The enemy and the pet are both next to the owner, so
// only their team and type can keep them out. The owner is not its own mate.
TEST_F(BuffTest, MatesInRadiusAreTheOwnTeamsUnitsInsideTheRoundAreaAndCountNoUse) {
    ServerUnit* near = Add(0, 2, 4);
    ServerUnit* far = Add(0, 5, 5);
    Add(1, 2, 3);                 // an enemy
    Add(0, 3, 2, UnitType::Pet);  // not a unit
    Buff inRadius = Make(Condition::None, Event::UnitTurn, Use::UseCardOnMatesInRadius, 1, 2);
    inRadius.CheckAndApply(Event::UnitTurn);
    EXPECT_EQ(Plays(), (Lines{Play(near)}));
    EXPECT_EQ(inRadius.GetUseCounter(), 0);

    twins->driver.lines.clear();
    // A value of 0 means no limit by distance, so the far unit is reached too. Two firings with a
    // use count of 1 show that this use type leaves the counter alone.
    Buff everywhere = Make(Condition::None, Event::UnitTurn, Use::UseCardOnMatesInRadius, 1, 0);
    everywhere.CheckAndApply(Event::UnitTurn);
    everywhere.CheckAndApply(Event::UnitTurn);  // never spent
    EXPECT_EQ(Plays(), (Lines{Play(near), Play(far), Play(near), Play(far)}));
}

TEST_F(BuffTest, TheMainHeroIsTheOwnTeamsHero) {
    Buff buff = Make(Condition::None, Event::UnitTurn, Use::UseCardOnMainHero);
    buff.CheckAndApply(Event::UnitTurn);
    EXPECT_TRUE(Plays().empty());  // no hero: the use counts, nothing plays
    EXPECT_EQ(buff.GetUseCounter(), 1);

    // The enemy's hero is added first, so a search that ignored the team could find the wrong one.
    Add(1, 0, 0)->playerUnitType = AccountTypes::PlayerUnits::Hero;
    ServerUnit* hero = Add(0, 0, 5);
    hero->playerUnitType = AccountTypes::PlayerUnits::Hero;
    // The hero is looked up when needed: the same buff found none at its first firing and finds
    // this one now.
    EXPECT_EQ(buff.GetMainHero(), hero);
    buff.CheckAndApply(Event::UnitTurn);
    EXPECT_EQ(Plays(), (Lines{Play(hero)}));
}

// The owner's state is changed step by step, and the buffs share one driver, so each expected
// number of plays includes the earlier ones.
TEST_F(BuffTest, TheOwnersStateConditions) {
    Buff still = Make(Condition::NoMoveAndNoDefence, Event::UnitTurn, Use::UseCardOnSelf);
    // PrepareForTurn is called while the owner stands at (2, 2), before the first check; the later
    // checks are made in the same turn.
    still.PrepareForTurn();
    still.CheckAndApply(Event::UnitTurn);
    EXPECT_EQ(Plays().size(), 1u);
    owner->defencePoints = 1;
    still.CheckAndApply(Event::UnitTurn);
    EXPECT_EQ(Plays().size(), 1u);
    // The defence is put back to 0 before the move, so that only the move to (3, 2) can make the
    // next check fail.
    owner->defencePoints = 0;
    owner->SetCell(twins->Cell(3, 2));
    still.CheckAndApply(Event::UnitTurn);
    EXPECT_EQ(Plays().size(), 1u);

    Buff full = Make(Condition::DefenceIsFull, Event::GainDefence, Use::UseCardOnSelf);
    full.CheckAndApply(Event::GainDefence);
    // The first check, at 0 defence, must not fire; 3 points count as full.
    owner->defencePoints = 3;
    full.CheckAndApply(Event::GainDefence);
    EXPECT_EQ(Plays().size(), 2u);

    // Units have no rage: never enraged, and a main hero's rage is always empty.
    Buff enraged = Make(Condition::UnitIsEnraged, Event::RageChanged, Use::UseCardOnSelf);
    Buff empty = Make(Condition::RageEmpty, Event::RageChanged, Use::UseCardOnSelf);
    enraged.CheckAndApply(Event::RageChanged);
    empty.CheckAndApply(Event::RageChanged);
    // RageEmpty has already been checked once for an ordinary unit and did not fire. Only after
    // the owner becomes a hero does it hold, hence a counter of 1 after two checks.
    owner->playerUnitType = AccountTypes::PlayerUnits::Hero;
    empty.CheckAndApply(Event::RageChanged);
    EXPECT_EQ((std::vector<std::int32_t>{enraged.GetUseCounter(), empty.GetUseCounter()}),
              (std::vector<std::int32_t>{0, 1}));
}

TEST_F(BuffTest, ATriggerConditionChecksTheTriggerCardOnTheOwnersCell) {
    Buff buff;
    // Make takes the heal card, so a buff with a trigger card is set up by hand. Each check draws
    // once against the chance, and a failed draw costs no use.
    buff.Setup(Condition::CheckTrigger, Event::UnitTurn, Use::UseCardOnSelf, Buff::SpecialType::Normal,
               GameData::CardsDB::Get(kChanceTrigger), -1, 0);
    buff.SetOwner(owner);
    {
        ScopedRandom random{50, 10};  // the chance of 40 fails, then holds
        buff.CheckAndApply(Event::UnitTurn);
        EXPECT_EQ(buff.GetUseCounter(), 0);
        buff.CheckAndApply(Event::UnitTurn);
    }
    EXPECT_EQ(buff.GetUseCounter(), 1);

    Buff wrong;
    wrong.Setup(Condition::CheckTrigger, Event::UnitTurn, Use::UseCardOnSelf, Buff::SpecialType::Normal,
                GameData::CardsDB::Get(kHeal), -1, 0);
    // Setup accepts the mismatch; it is SetOwner that refuses a card that is no trigger.
    EXPECT_EQ(ErrorOf([&] { wrong.SetOwner(owner); }),
              "Card should be trigger when condition is CheckTrigger");
}

TEST_F(BuffTest, SetupFromTheBuffsTableTakesTheCardFromTheCardsTable) {
    GameData::BuffData data;
    data.conditionType = Condition::IsReload;
    data.eventType = Event::CardUsed;
    data.useType = Use::FreeCardUse;
    data.specialType = Buff::SpecialType::IncreaseQteDuration;
    data.cardId = kHeal;
    data.value = 4;
    data.useCount = 2;
    Buff buff;
    buff.Setup(&data);
    EXPECT_EQ(buff.GetCard(), GameData::CardsDB::Get(kHeal));
    // Asked with an event, GetCard returns the card only if that is the buff's own event, and null
    // otherwise.
    EXPECT_EQ(buff.GetCard(Event::CardUsed), GameData::CardsDB::Get(kHeal));
    EXPECT_EQ(buff.GetCard(Event::UnitTurn), nullptr);
    EXPECT_EQ(buff.GetValue(), 4);
    EXPECT_EQ(buff.GetSpecialType(), Buff::SpecialType::IncreaseQteDuration);
    EXPECT_EQ(ErrorOf([&] { buff.Setup(nullptr); }), "Buff data is null");
    // This buff was given no owner. Its event matches and it has uses left, so the check gets as
    // far as needing one and throws.
    EXPECT_EQ(ErrorOf([&] { buff.CheckAndApplyCardUsed(nullptr, 16); }), "Buff without an owner");
}

TEST_F(BuffTest, TheSavedFormKeepsTypesCardCountsAndTheCounter) {
    Buff buff = Make(Condition::KillEnemy, Event::KillUnits, Use::UseCardOnMainHero, 3, 2);
    // Applies the buff directly, without a kill. The level has no hero, so nothing is played, but
    // the use is counted and the saved counter is 1 instead of 0.
    buff.ApplyBuff(true);
    BinaryWriter writer;
    buff.Save(writer);
    // The form is 20 bytes: four types of one byte each, the condition first, then the card id,
    // use count, value and counter as four-byte numbers with the lowest byte first, here 70, 3, 2
    // and 1. The owner is not saved, so Load has to be given it.
    EXPECT_EQ(writer.Bytes(),
              (std::vector<std::uint8_t>{8, 11, 2, 0, kHeal, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0}));

    Buff loaded;
    BinaryReader reader(writer.Bytes());
    loaded.Load(reader, owner);
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(loaded.GetOwner(), owner);
    EXPECT_EQ(loaded.GetUseCounter(), 1);
    BinaryWriter again;
    loaded.Save(again);
    EXPECT_EQ(again.Bytes(), writer.Bytes());

    std::vector<std::uint8_t> damaged = writer.Bytes();
    // The first byte is the condition type, and 40 is not a known one. The failed load must leave
    // the buff as it was, with its counter still 1.
    damaged[0] = 40;
    BinaryReader bad(damaged);
    EXPECT_EQ(ErrorOf([&] { loaded.Load(bad, owner); }), "Damaged buff: unknown condition type 40");
    EXPECT_EQ(loaded.GetUseCounter(), 1);
    // Six bytes hold the four types and only half of the card id, so the reader runs out in the
    // middle of a number.
    const std::vector<std::uint8_t> cut(writer.Bytes().begin(), writer.Bytes().begin() + 6);
    BinaryReader shortForm(cut);
    EXPECT_THROW(loaded.Load(shortForm, owner), EndOfStreamException);
}

}  // namespace
}  // namespace BrasskeepServer
