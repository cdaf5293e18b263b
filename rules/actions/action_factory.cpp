/*
 * Turns an action type into a new action object whose record is still to be calculated. A switch
 * picks the class, and the public entry then stamps the requested type on the result, which is
 * what lets one class serve several types. Some known types make no action and give null, so a
 * caller has to check the pointer before using it.
 */
#include "rules/actions/action_factory.h"

#include <stdexcept>
#include <string>

#include "rules/actions/damage_actions.h"
#include "rules/actions/level_actions.h"
#include "rules/actions/modify_param_action.h"
#include "rules/actions/unit_actions.h"

namespace BrasskeepServer::Actions {

namespace {

std::shared_ptr<Action> MakeFor(ActionType type) {
    using Op = AddDefenceIfMoreLessParamAction::Operation;
    using UnitParam = AddDefenceIfMoreLessParamAction::UnitParam;
    // There is no default case, so a compiler that checks enum switches can point at an enumerator
    // missing from the list. At run time such a value passes the switch and reaches the throw.
    switch (type) {
        case ActionType::None:
            return std::make_shared<NoneAction>();
        case ActionType::Damage:
            return std::make_shared<DamageAction>();
        case ActionType::Heal:
            return std::make_shared<HealAction>();
        case ActionType::ModifyParam:
            return std::make_shared<ModifyParamAction>();
        case ActionType::DestroyEquipment:
            return std::make_shared<DestroyEquipmentAction>();
        // These three types share one class. The object made here does not know which of them was
        // asked for until Create sets actionType.
        case ActionType::StatusUnitStartTurn:
        case ActionType::StatusUnitUseCard:
        case ActionType::StatusUnitClearAll:
            return std::make_shared<StatusAction>();
        case ActionType::SpawnUnit:
            return std::make_shared<SpawnUnitAction>();
        case ActionType::ChanceDamage:
            return std::make_shared<ChanceDamageAction>();
        case ActionType::ChangeRage:
            return std::make_shared<ChangeRageAction>();
        case ActionType::AddActionPoints:
            return std::make_shared<AddActionPointsAction>();
        case ActionType::Defence:
            return std::make_shared<DefenceAction>();
        case ActionType::DecreaseDefenceReceiveHealth:
            return std::make_shared<DecreaseDefenceReceiveHealthAction>();
        // The two health percent types also share a class, but here the constructor arguments
        // carry the difference: Less for one, More for the other.
        case ActionType::AddDefenceIfLessHealthPercent:
            return std::make_shared<AddDefenceIfMoreLessParamAction>(UnitParam::HealthPercent, Op::Less);
        case ActionType::AddDefenceIfMoreHealthPercent:
            return std::make_shared<AddDefenceIfMoreLessParamAction>(UnitParam::HealthPercent, Op::More);
        case ActionType::Reward:
            return std::make_shared<RewardAction>();
        case ActionType::KillUnitsOfType:
            return std::make_shared<KillUnitsOfTypeAction>();
        case ActionType::AddHealthForDamage:
            return std::make_shared<AddHealthForDamageAction>();
        // Known types that this factory makes nothing for. They give null instead of throwing, so
        // they stay distinct from a value outside the enumeration.
        case ActionType::Effort:
        case ActionType::Jump:
        case ActionType::DropCardsFromHand:
        case ActionType::DrawCards:
        case ActionType::AddHealthForEffort:
        case ActionType::EffortForDefence:
        case ActionType::AddDefenceIfLessCards:
        case ActionType::AddDefenceIfMoreCards:
        case ActionType::DrawCardsIfLessHealthPercent:
        case ActionType::DrawCardsIfMoreHealthPercent:
        case ActionType::DrawCardsIfLessEffort:
        case ActionType::DrawCardsIfMoreEffort:
            return nullptr;
    }
    // Reached when the number matches no case, for example after an integer was cast to ActionType
    // without a range check.
    throw std::invalid_argument("Unhandled action type: " + std::to_string(static_cast<std::int32_t>(type)));
}

}  // namespace

std::shared_ptr<Action> ActionFactory::Create(ActionType type) {
    std::shared_ptr<Action> action = MakeFor(type);
    // The null of the types without an action passes through unchanged, since there is no object
    // to stamp.
    if (action != nullptr) {
        action->actionType = type;
    }
    return action;
}

}  // namespace BrasskeepServer::Actions
