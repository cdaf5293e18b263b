/*
 * Pins down what ActionFactory::Create() gives for an action type. A table pairs each type with
 * the class name and status index expected of it, and one loop builds the action and compares. The
 * factory answers in three ways: a fresh action, a null pointer for some types it knows, and
 * std::invalid_argument for a number it does not know, so a caller has to test for null as well as
 * expect the exception.
 */
#include "rules/actions/action_factory.h"

#include <gtest/gtest.h>

#include <string>

namespace BrasskeepServer::Actions {
namespace {

TEST(ActionFactoryTest, EveryTypeGetsItsClassAndStatusIndex) {
    struct Case {
        ActionType type;
        const char* className;  // empty: the factory gives no action
        // Compared with GetParameterIndexForStatusPower(); not read in rows with an empty class
        // name, which leave the loop early.
        int statusIndex;
    };
    const Case cases[] = {
        {ActionType::None, "NoneAction", -1},
        {ActionType::Damage, "DamageAction", 0},
        {ActionType::Effort, "", 0},
        {ActionType::Jump, "", 0},
        {ActionType::Heal, "HealAction", 0},
        {ActionType::ModifyParam, "ModifyParamAction", -1},
        {ActionType::DropCardsFromHand, "", 0},
        {ActionType::DrawCards, "", 0},
        {ActionType::DestroyEquipment, "DestroyEquipmentAction", -1},
        {ActionType::StatusUnitStartTurn, "StatusAction", -1},
        {ActionType::StatusUnitUseCard, "StatusAction", -1},
        {ActionType::SpawnUnit, "SpawnUnitAction", -1},
        {ActionType::ChanceDamage, "ChanceDamageAction", 0},
        {ActionType::ChangeRage, "ChangeRageAction", 0},
        {ActionType::AddActionPoints, "AddActionPointsAction", 0},
        {ActionType::Defence, "DefenceAction", 1},
        {ActionType::AddHealthForEffort, "", 0},
        {ActionType::EffortForDefence, "", 0},
        {ActionType::DecreaseDefenceReceiveHealth, "DecreaseDefenceReceiveHealthAction", 1},
        {ActionType::AddDefenceIfLessCards, "", 0},
        {ActionType::AddDefenceIfMoreCards, "", 0},
        {ActionType::AddDefenceIfLessHealthPercent, "AddDefenceIfMoreLessParamAction", 1},
        {ActionType::AddDefenceIfMoreHealthPercent, "AddDefenceIfMoreLessParamAction", 1},
        {ActionType::DrawCardsIfLessHealthPercent, "", 0},
        {ActionType::DrawCardsIfMoreHealthPercent, "", 0},
        {ActionType::DrawCardsIfLessEffort, "", 0},
        {ActionType::DrawCardsIfMoreEffort, "", 0},
        {ActionType::Reward, "RewardAction", -1},
        {ActionType::KillUnitsOfType, "KillUnitsOfTypeAction", -1},
        {ActionType::StatusUnitClearAll, "StatusAction", -1},
        {ActionType::AddHealthForDamage, "AddHealthForDamageAction", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        const std::shared_ptr<Action> action = ActionFactory::Create(c.type);
        if (std::string(c.className).empty()) {
            EXPECT_EQ(action, nullptr);
            continue;
        }
        ASSERT_NE(action, nullptr);
        EXPECT_STREQ(action->GetClassInfo().shortName, c.className);
        // Some types share a class, StatusAction for three of them, so the class name alone would
        // not show that the action kept its own type.
        EXPECT_EQ(action->actionType, c.type);
        EXPECT_EQ(action->GetParameterIndexForStatusPower(), c.statusIndex);
        // A new action starts with power 1 and uncalculated, whichever row it comes from.
        EXPECT_EQ(action->GetPower(), 1);
        EXPECT_FALSE(action->IsCalculated());
    }
}

TEST(ActionFactoryTest, UnknownTypeFailsAndCreatesNothing) {
    for (const int value : {30, -2}) {
        // Declared outside the try block so that it can be checked after the throw: the assignment
        // never happens and the pointer stays null.
        std::shared_ptr<Action> action;
        try {
            action = ActionFactory::Create(static_cast<ActionType>(value));
            ADD_FAILURE() << "no failure for " << value;
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()), "Unhandled action type: " + std::to_string(value));
        }
        EXPECT_EQ(action, nullptr);
    }
}

}  // namespace
}  // namespace BrasskeepServer::Actions
