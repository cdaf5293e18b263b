/*
 * Turns event types into their names through a table indexed by the distance from the first enum
 * value.
 */
#include "rules/gameevents/game_event_type.h"

#include <array>

namespace BrasskeepServer::GameEvents {

namespace {

// Position is the only link between a name and its value, so the order must follow the enum
// without gaps. The size comes from the enum's bounds: one name too many does not compile, but one
// too few leaves an empty name at the end.
constexpr std::array<std::string_view, GAME_EVENT_TYPE_LAST - GAME_EVENT_TYPE_FIRST + 1> NAMES = {
    "Empty",
    "UnitDied",
    "MissionStart",
    "UnitPreparedForTurn",
    "ActivateQuestObject",
    "DeactivateQuestObject",
    "GameMessage",
    "EnterTriggerZone",
    "MissionWon",
    "MissionLose",
    "PlayActionEffectOnUnit",
    "SpawnUnits",
    "SpawnedUnit",
    "MissionEnded",
    "NewTurn",
    "QuestGlobalParamChanged",
    "ChangeQuestGlobalParam",
    "RewardCollected",
    "ChallengeComplete",
    "KillUnitsInTriggerZone",
    "KillUnitsWithQuestObjectId",
    "KillUnitsWithQuestObjectIdNoRevive",
    "KillUnitsInTriggerZoneNoRevive",
    "KillUnitsInTriggerZoneInstantly",
    "UnitCreated",
    "UnitTakeDamage",
    "UnitUseCard",
    "DamageUnitsWithQuestObjectId",
    "DamageUnitsInTriggerZone",
    "PlayerReadyForTurn",
    "UnitActionPointsAdded",
    "PlayerReserverQteTime",
    "GamePopupMessage",
    "GameRewardMessage",
    "GameCurrentWaveMessage",
    "InsertCardInDeckInTriggerZone",
    "UnitHealed",
    "KillUnitsWithQuestObjectIdInstantly",
    "InsertCardInDeckWithObjectId",
    "ChangeAccountRating",
    "EquipCardWithObjectId",
    "RestartLevel",
    "ShowTutorial",
    "GameLog",
};

}  // namespace

std::string_view EnumName(GameEventType v) {
    const int value = static_cast<int>(v);
    // Both bounds are checked before the subtraction, because a negative difference would become a
    // huge index. The first value maps to index 0; one outside the range yields an empty view.
    if (value < GAME_EVENT_TYPE_FIRST || value > GAME_EVENT_TYPE_LAST) {
        return {};
    }
    return NAMES[static_cast<std::size_t>(value - GAME_EVENT_TYPE_FIRST)];
}

}  // namespace BrasskeepServer::GameEvents
