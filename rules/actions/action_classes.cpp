// The field tables of the action classes, all in one place: an action's record is Action's (no
// class adds a field of its own), its class id comes from its short name. Defining them together
// links every class into the id registry as soon as any action is linked, so each id a peer may
// send can be read.

#include "foundation/serializer/field_table.h"
#include "rules/actions/damage_actions.h"
#include "rules/actions/level_actions.h"
#include "rules/actions/modify_param_action.h"
#include "rules/actions/unit_actions.h"
#include "rules/actions/unused_actions.h"

#define BK_ACTION_CLASS(Class)                                                                              \
    const ::BrasskeepServer::ClassInfo& Class::StaticClassInfo() {                                          \
        static constexpr ::BrasskeepServer::ClassInfo info =                                                \
            ::BrasskeepServer::MakeClassInfo<Class, Action>(#Class, "BrasskeepServer.Actions." #Class, {}); \
        return info;                                                                                        \
    }

namespace BrasskeepServer::Actions {

BK_ACTION_CLASS(AddActionPointsAction)
BK_REGISTER_SENDABLE(AddActionPointsAction)
BK_ACTION_CLASS(AddDefenceIfMoreLessParamAction)
BK_REGISTER_SENDABLE(AddDefenceIfMoreLessParamAction)
BK_ACTION_CLASS(AddHealthForEffortAction)
BK_REGISTER_SENDABLE(AddHealthForEffortAction)
BK_ACTION_CLASS(ChanceDamageAction)
BK_REGISTER_SENDABLE(ChanceDamageAction)
BK_ACTION_CLASS(ChangeRageAction)
BK_REGISTER_SENDABLE(ChangeRageAction)
BK_ACTION_CLASS(DamageAction)
BK_REGISTER_SENDABLE(DamageAction)
BK_ACTION_CLASS(DecreaseDefenceReceiveHealthAction)
BK_REGISTER_SENDABLE(DecreaseDefenceReceiveHealthAction)
BK_ACTION_CLASS(DefenceAction)
BK_REGISTER_SENDABLE(DefenceAction)
BK_ACTION_CLASS(DestroyEquipmentAction)
BK_REGISTER_SENDABLE(DestroyEquipmentAction)
BK_ACTION_CLASS(DrawCardsAction)
BK_REGISTER_SENDABLE(DrawCardsAction)
BK_ACTION_CLASS(DropCardsFromHand)
BK_REGISTER_SENDABLE(DropCardsFromHand)
BK_ACTION_CLASS(EffortAction)
BK_REGISTER_SENDABLE(EffortAction)
BK_ACTION_CLASS(EffortForDefenceAction)
BK_REGISTER_SENDABLE(EffortForDefenceAction)
BK_ACTION_CLASS(HealAction)
BK_REGISTER_SENDABLE(HealAction)
BK_ACTION_CLASS(KillUnitsOfTypeAction)
BK_REGISTER_SENDABLE(KillUnitsOfTypeAction)
BK_ACTION_CLASS(ModifyParamAction)
BK_REGISTER_SENDABLE(ModifyParamAction)
BK_ACTION_CLASS(NoneAction)
BK_REGISTER_SENDABLE(NoneAction)
BK_ACTION_CLASS(RewardAction)
BK_REGISTER_SENDABLE(RewardAction)
BK_ACTION_CLASS(SpawnUnitAction)
BK_REGISTER_SENDABLE(SpawnUnitAction)
BK_ACTION_CLASS(StatusAction)
BK_REGISTER_SENDABLE(StatusAction)
BK_ACTION_CLASS(AddHealthForDamageAction)
BK_REGISTER_SENDABLE(AddHealthForDamageAction)

}  // namespace BrasskeepServer::Actions
