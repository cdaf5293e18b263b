/*
 * Checks how one use of a card picks its targets, rolls, runs its actions and triggers, and is
 * then repeated on a replica. Setup takes the user, card and target cell, and Use does the work on
 * the server level; afterwards the processor holds the results, can go over the wire, and is set
 * up on the replica to replay them without new draws. Each test fills the card table before
 * equipping or using a card, since both look cards up by id. Scripted random values must be in
 * place before Use, in the order in which it draws them.
 */
#include "rules/cards/use_card_processor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/gamedata/battle/cards_db.h"
#include "foundation/serializer/serializer.h"
#include "rules/actions/damage_actions.h"
#include "rules/actions/modify_param_action.h"
#include "tests/rules/support/action_fixtures.h"
#include "tests/rules/support/rules_fixtures.h"
#include "tests/rules/support/twin_levels.h"
#include "tests/support/round_trip.h"
#include "tests/support/scripted_random.h"

namespace BrasskeepServer {
namespace {

using Actions::ActionType;
using BrasskeepTest::LevelState;
using BrasskeepTest::MakeCard;
using BrasskeepTest::MakeUnitData;
using BrasskeepTest::ScopedRandom;
using CardData = GameData::CardData;
using Lines = std::vector<std::string>;

constexpr int kAmmo = 1;
// Failure messages start with this id, and the other cards take the ids just after it.
constexpr int kWeapon = 60;

// A one-shot gun of range 3 that hits an enemy and its 3 x 3 square (damage 2 to 4, accuracy 70),
// healing its user by 1 afterwards.
CardData Gun() {
    CardData card = MakeCard(kWeapon, 30, CardData::AreaType::Round);
    card.selectionType = CardData::SelectionType::Unit;
    card.targetType = CardData::TargetType::Enemy;
    card.actionType = ActionType::Damage;
    card.actionParameters = {2, 4, 0};
    card.accuracy = 70;
    // Aimed at (1, 2), a radius of 1 also takes in the enemy at (2, 2), so one use of the gun
    // gives two targets. The user at (1, 0) stays outside the square.
    card.radius = 1;
    card.weapon = BrasskeepTest::MakeWeapon(1, kAmmo);
    card.additionalActionType = ActionType::Heal;
    card.additionalActionParameters = {1, 0, 0};
    card.additionalActionTargetType = CardData::AdditionActionTargetType::Self;
    return card;
}

// An equipped trigger card whose first condition is a chance of `chance` per cent.
CardData ChanceTrigger(int id, int chance, ActionType action, std::array<std::int32_t, 3> parameters,
                       CardData::AdditionActionTargetType targetType) {
    CardData card = MakeCard(id);
    card.type = CardData::Type::Equip;
    card.isTrigger = true;
    card.firstTriggerCondition = TriggerConditions::Type::Chance;
    card.triggerParameters = std::array<std::int32_t, 4>{chance, 0, 0, 0};
    card.triggerAction = action;
    // What these three numbers mean depends on the action: for ModifyParam they pick and change a
    // parameter, for AddActionPoints the first one is the amount.
    card.triggerActionParameters = parameters;
    card.triggerActionTargetType = targetType;
    return card;
}

// The user (team 0) at (1, 0) facing Up; enemies at (1, 2) and (2, 2).
class UseCardProcessorTest : public BrasskeepTest::RulesTables {
  protected:
    // The card table is left to the tests, because each needs its own set. The ammo record must
    // exist for the id the gun's weapon refers to.
    void SetUp() override {
        RulesTables::SetUp();
        BrasskeepTest::AddCoverRecords();
        BrasskeepTest::AddAmmoRecord(kAmmo, 50);
        twins = std::make_unique<BrasskeepTest::TwinLevels>(".....\n.....\n.....\n.....");
        user = twins->AddUnit(MakeUnitData(1), 0, 1, 0);
        first = twins->AddUnit(MakeUnitData(2), 1, 1, 2);
        second = twins->AddUnit(MakeUnitData(3), 1, 2, 2);
    }
    // The levels are destroyed before the records they use are cleared; user, first and second
    // point to nothing valid after that.
    void TearDown() override {
        twins.reset();
        BrasskeepTest::ClearBattleRecords();
        RulesTables::TearDown();
    }
    void Cards(std::vector<CardData> cards) { GameData::CardsDB::SetItems(std::move(cards)); }
    // Equips the card on both copies of the unit.
    void Equip(ServerUnit* unit, int cardId, int slot) {
        // The replica needs the same equipment, or its state would differ from the server's even
        // before the replay.
        unit->EquipNormal(GameData::CardsDB::Get(cardId), slot);
        twins->Replica(unit)->EquipNormal(GameData::CardsDB::Get(cardId), slot);
    }
    // Runs a whole use by the user on the server level and hands back the processor, whose actions
    // and triggers can then be inspected. The replica is not touched.
    std::unique_ptr<UseCardProcessor> Use(int cardId, CellData* target, int cardIndex = -1) {
        auto processor = std::make_unique<UseCardProcessor>();
        processor->Setup(user, GameData::CardsDB::Get(cardId), cardIndex, target, twins->server.get(), true);
        processor->Use();
        return processor;
    }
    // Returns the message of the exception, or "no failure" if the call returns normally, so a
    // missing throw shows up as a plain difference of texts.
    static std::string Failure(const std::function<void()>& call) {
        try {
            call();
        } catch (const std::exception& e) {
            return e.what();
        }
        return "no failure";
    }

    std::unique_ptr<BrasskeepTest::TwinLevels> twins;
    ServerUnit* user = nullptr;
    ServerUnit* first = nullptr;
    ServerUnit* second = nullptr;
};

TEST_F(UseCardProcessorTest, AUseReplaysOnTheReplicaThroughTheWireWithoutDrawing) {
    Cards({Gun(), ChanceTrigger(61, 40, ActionType::ModifyParam, {2, 0, 3},
                                CardData::AdditionActionTargetType::Targets)});
    Equip(user, 61, 1);
    // Both copies are lowered alike, so that the heal of 1 after the shot can show and the levels
    // still agree.
    user->health = 5;
    twins->Replica(user)->health = 5;

    std::unique_ptr<UseCardProcessor> processor;
    {
        // Trigger chances (first target fires, second not), then per target the roll and the miss.
        ScopedRandom random{10, 90, 7, 80, 3, 10};
        // The draws 10 and 90 are compared with the chance of 40, so the trigger fires for the
        // first target only and raises its maximum from 4 to 7. That target rolls 7, then 80
        // misses against accuracy 70, and half of 7 rounded down takes 3: 10 to 7. The second
        // rolls 3 and 10 hits, which also takes it from 10 to 7.
        processor = Use(kWeapon, first->GetCell(), 0);
        // Requests 0 and 1 are the two chances, so 2 is the first damage roll. The upper bound is
        // exclusive, hence 8 for a maximum of 7.
        EXPECT_EQ(random.Requests()[2].ToString(), "Next(2, 8)");  // the trigger raised the maximum to 7
    }
    EXPECT_EQ(first->health, 7);   // missed: half of 7
    EXPECT_EQ(second->health, 7);  // hit for 3
    EXPECT_EQ(user->health, 6);
    ASSERT_EQ(processor->GetTriggers().size(), 1u);
    EXPECT_EQ(processor->GetTriggerCards(), (std::vector<std::int32_t>{1, 61}));
    EXPECT_EQ(processor->GetTriggerCardsForDrop(), (std::vector<std::int32_t>{1, 61}));

    UseCardProcessor received = BrasskeepTest::WireRoundTrip(*processor);
    {
        // The received use has to carry its rolls with it: if the replica drew again, it could
        // reach other results than the server.
        ScopedRandom none;
        received.Setup(*twins->replica);
        received.Use();
        EXPECT_EQ(none.Draws(), 0);
    }
    EXPECT_EQ(LevelState(*twins->replica), LevelState(*twins->server));
    EXPECT_EQ(received.ToString(), processor->ToString());
}

TEST_F(UseCardProcessorTest, AReceivedUseWithADamagedIdentityFailsClearly) {
    Cards({Gun()});
    ScopedRandom random;
    random.ThenAlways(3);
    const auto processor = Use(kWeapon, first->GetCell());
    std::optional<DataDictionary> wire = Serializer::ToData(*processor);
    ASSERT_TRUE(wire);
    // Replaces the list in field 1 with one of two numbers. Reading the data still succeeds; the
    // length is checked in Setup, before the use touches the replica.
    wire->Set(1, std::vector<std::int32_t>{1, kWeapon});
    UseCardProcessor received;
    Serializer::FromData(wire, received);
    EXPECT_EQ(Failure([&] { received.Setup(*twins->replica); }),
              "UseCardProcessor: the use holds 2 parameters, fewer than 4");
}

TEST_F(UseCardProcessorTest, AUnitOfFourCellsInTheSquareIsOneTargetAtItsMainCell) {
    // A size of 2 makes the unit cover (2, 0), (3, 0), (2, 1) and (3, 1).
    ServerUnit* big = twins->AddUnit(MakeUnitData(4, UnitType::Unit, 2), 1, 2, 0);
    CardData gun = Gun();
    gun.additionalActionType = ActionType::None;
    Cards({gun});
    user->SetCell(twins->Cell(0, 0));
    // Takes the second enemy off the board, since its cell (2, 2) lies in the square and would be
    // a target too.
    second->SetCell(nullptr);
    // The square around (1, 2) holds (2, 1) of the big unit, not its main cell (2, 0).
    const std::vector<CellData*> targets = UseCardProcessor::GetTargets(
        user, GameData::CardsDB::Get(kWeapon).get(), first->GetCell(), twins->server.get());
    // The big unit is listed once, by its main cell, even though that cell is outside the square.
    // Code that takes targets from this list can't assume each lies within the radius.
    EXPECT_EQ(BrasskeepTest::Positions(targets), (Lines{"(1 , 2)", "(2 , 0)"}));
    EXPECT_EQ(targets[1], big->GetCell());
}

TEST_F(UseCardProcessorTest, ATargetMissedByEveryShotGetsNoAdditionalAction) {
    CardData gun = Gun();
    gun.additionalActionType = ActionType::Defence;
    gun.additionalActionParameters = {0, 1, 0};
    gun.additionalActionTargetType = CardData::AdditionActionTargetType::Targets;
    Cards({gun});
    // The draws come in pairs, damage and then accuracy: 99 fails against 70, and 0 passes.
    ScopedRandom random{3, 99, 3, 0};  // the first target missed, the second hit
    const auto processor = Use(kWeapon, first->GetCell());
    // Two damage actions, one for each target, are followed by a single defence action, for the
    // target that was hit.
    ASSERT_EQ(processor->GetActions().size(), 3u);
    EXPECT_EQ(processor->GetActions()[2]->GetTarget(), second->GetCell());
    EXPECT_EQ(first->defencePoints, 0);
    EXPECT_EQ(second->defencePoints, 1);
    // One miss is enough for the use not to count as full damage.
    EXPECT_FALSE(processor->IsDealFullDamage());
}

TEST_F(UseCardProcessorTest, ASelfTriggerActsOnceAndATargetsTriggerOncePerTarget) {
    // Stands at (0, 2), inside the square around (1, 2), which brings the number of targets to
    // three.
    const ServerUnit* third = twins->AddUnit(MakeUnitData(5), 1, 0, 2);
    ASSERT_NE(third, nullptr);
    struct Case {
        CardData::AdditionActionTargetType targetType;
        std::size_t actions;
    };
    for (const Case c : {Case{CardData::AdditionActionTargetType::Self, 1},
                         Case{CardData::AdditionActionTargetType::Targets, 3}}) {
        SCOPED_TRACE(static_cast<int>(c.targetType));
        CardData trigger = ChanceTrigger(62, 100, ActionType::AddActionPoints, {1, 0, 0}, c.targetType);
        // Replaces the chance, so no draw goes to the condition and the trigger is certain to
        // fire.
        trigger.firstTriggerCondition = TriggerConditions::Type::AlwaysTrue;
        // Both rounds play on the same level. Each enemy loses 3 per round, from 10 to 7 to 4, so
        // all three are still there as targets in the second. The trigger is equipped anew in the
        // same slot, so only one fires.
        Cards({Gun(), trigger});
        Equip(user, 62, 0);
        ScopedRandom random;
        random.ThenAlways(3);
        const auto processor = Use(kWeapon, first->GetCell());
        ASSERT_EQ(processor->GetTriggers().size(), 1u);
        EXPECT_EQ(processor->GetTriggers()[0]->GetActions().size(), c.actions);
    }
}

// With all targets chosen, the aimed cell does not limit the result. Empty cells such as (1, 1)
// and (4, 0) are included, because the gun selects cells and not units. The user's own cell is
// left out even though the gun may hit everyone.
TEST_F(UseCardProcessorTest, AnAllTargetsGunSkipsItsUserAndWhatFullCoverHides) {
    CardData gun = Gun();
    gun.targetsNum = CardData::TargetsNum::All;
    gun.selectionType = CardData::SelectionType::Cell;
    gun.targetType = CardData::TargetType::Everyone;
    gun.radius = 0;
    gun.range = 40;
    Cards({gun});
    // From (1, 0) the cover at (2, 1) hides (3, 2) on the diagonal, and itself.
    twins->server->GetCell(2, 1)->SetCoverType(CoverType::Full);
    const std::vector<CellData*> targets = UseCardProcessor::GetTargets(
        user, GameData::CardsDB::Get(kWeapon).get(), first->GetCell(), twins->server.get());
    // Compares cell pointers, so the cells asked about must be those of the server level, from
    // which the targets were found.
    const auto has = [&targets](const CellData* cell) {
        return std::ranges::find(targets, cell) != targets.end();
    };
    EXPECT_FALSE(has(user->GetCell()));
    EXPECT_FALSE(has(twins->Cell(3, 2)));
    EXPECT_FALSE(has(twins->Cell(2, 1)));
    EXPECT_TRUE(has(twins->Cell(1, 1)));
    EXPECT_TRUE(has(twins->Cell(4, 0)));
    EXPECT_TRUE(has(first->GetCell()));
}

TEST_F(UseCardProcessorTest, FailuresNameWhatIsWrong) {
    CardData gun = Gun();
    CardData friendly = Gun();
    friendly.id = 63;
    friendly.targetType = CardData::TargetType::Ally;
    friendly.radius = 0;
    Cards({gun, friendly});
    const CardData* card = GameData::CardsDB::Get(kWeapon).get();
    LevelData* level = twins->server.get();
    // The flags tell which arguments are missing: only the target cell is null here, so only it
    // says True.
    EXPECT_EQ(Failure([&] { UseCardProcessor::GetTargets(user, card, nullptr, level); }),
              "Wrong parameters !unit: False card: False target: True level: False");
    // The cell (4, 3) is three away from the user on both axes, which is more than the range of 3.
    // The next target, (1, 1), is in range but has no unit on it.
    EXPECT_EQ(Failure([&] { UseCardProcessor::GetTargets(user, card, twins->Cell(4, 3), level); }),
              "Target:(4 , 3) out of card range: " + card->ToString() +
                  " unit position: (1 , 0); unit_direction: Up; mission: -1;");
    EXPECT_EQ(Failure([&] { UseCardProcessor::GetTargets(user, card, twins->Cell(1, 1), level); }),
              "60 No unit in cell for unit-targeted card.");
    // The same refusals answered without a throw, to callers that only ask.
    std::vector<CellData*> targets{twins->Cell(0, 0)};
    using Refusal = UseCardProcessor::TargetsRefusal;
    EXPECT_EQ(UseCardProcessor::FindTargets(user, card, twins->Cell(4, 3), level, targets),
              Refusal::OutOfRange);
    EXPECT_EQ(UseCardProcessor::FindTargets(user, card, twins->Cell(1, 1), level, targets), Refusal::NoUnit);
    EXPECT_EQ(UseCardProcessor::FindTargets(user, card, first->GetCell(), level, targets), Refusal::None);
    EXPECT_EQ(targets, UseCardProcessor::GetTargets(user, card, first->GetCell(), level));
    EXPECT_TRUE(UseCardProcessor::HasValidTargets(*card, targets));
    const CardData* ally = GameData::CardsDB::Get(63).get();
    // Finding targets and judging them are separate steps. An ally card aimed at an enemy is in
    // range and finds a unit, so there is no refusal, but HasValidTargets then rejects the list. A
    // full use of the same card fails for that reason.
    ASSERT_EQ(UseCardProcessor::FindTargets(user, ally, first->GetCell(), level, targets), Refusal::None);
    EXPECT_FALSE(UseCardProcessor::HasValidTargets(*ally, targets));
    EXPECT_EQ(Failure([&] { Use(63, first->GetCell()); }), "No targets found");
    // This processor was neither set up nor used, so it has no result to report.
    UseCardProcessor processor;
    EXPECT_EQ(Failure([&] { processor.AddCustomModifierParameters(nullptr); }), "Wrong parameters");
    EXPECT_EQ(Failure([&] { (void)processor.IsDealFullDamage(); }),
              "You should call this function after use");
    ScopedRandom random;
    random.ThenAlways(3);
    const auto used = Use(kWeapon, first->GetCell());
    // The power goes into the calculation of the actions, so it is refused once Use has run.
    EXPECT_EQ(Failure([&] { used->SetActionsPower(2); }),
              "You should set actions power before calculations.");
}

TEST_F(UseCardProcessorTest, CustomModifiersChangeEveryMainActionBeforeItRolls) {
    CardData gun = Gun();
    gun.additionalActionType = ActionType::None;
    Cards({gun});
    auto processor = std::make_unique<UseCardProcessor>();
    // The steps are done one by one here, because the modifier has to be added between Setup and
    // Use.
    processor->Setup(user, GameData::CardsDB::Get(kWeapon), -1, first->GetCell(), twins->server.get(), false);
    using Modify = Actions::ModifyParamAction;
    // Replaces the first parameter, the minimum damage of 2, with 4. The maximum is 4 as well, so
    // the only possible roll is 4.
    const std::vector<std::int32_t> replace = Modify::CreateParameters(
        static_cast<int>(Modify::ParamName::Param1), static_cast<int>(Modify::ModifierType::Replace), 4);
    processor->AddCustomModifierParameters(&replace);
    ScopedRandom random{4, 0, 4, 0};
    processor->Use();
    // Requests 0 and 2 are the damage rolls of the two targets, with the accuracy draws between
    // them. Both show the new minimum, so the modifier reaches every target's action before it
    // rolls. The hit takes the first enemy from 10 to 6.
    EXPECT_EQ(random.Requests()[0].ToString(), "Next(4, 5)");
    EXPECT_EQ(random.Requests()[2].ToString(), "Next(4, 5)");
    EXPECT_EQ(first->health, 6);
}

}  // namespace
}  // namespace BrasskeepServer
