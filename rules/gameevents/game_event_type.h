/*
 * Gives each kind of event a number fixed by hand, with the inclusive range the numbers fill and a
 * lookup from number to name.
 */
#pragma once
// The ids of the level's event bus (GameEvent::id).

#include <cstdint>
#include <string_view>

namespace BrasskeepServer::GameEvents {

// The values run from -1 to 42 without a gap, so a cast from a number in that range gives a named
// value. Keep it so when adding one.
enum class GameEventType : std::int32_t {
    Empty = -1,
    UnitDied = 0,
    MissionStart = 1,
    UnitPreparedForTurn = 2,
    ActivateQuestObject = 3,
    DeactivateQuestObject = 4,
    GameMessage = 5,
    EnterTriggerZone = 6,
    MissionWon = 7,
    MissionLose = 8,
    PlayActionEffectOnUnit = 9,
    SpawnUnits = 10,
    SpawnedUnit = 11,
    MissionEnded = 12,
    NewTurn = 13,
    QuestGlobalParamChanged = 14,
    ChangeQuestGlobalParam = 15,
    RewardCollected = 16,
    ChallengeComplete = 17,
    KillUnitsInTriggerZone = 18,
    KillUnitsWithQuestObjectId = 19,
    KillUnitsWithQuestObjectIdNoRevive = 20,
    KillUnitsInTriggerZoneNoRevive = 21,
    KillUnitsInTriggerZoneInstantly = 22,
    UnitCreated = 23,
    UnitTakeDamage = 24,
    UnitUseCard = 25,
    DamageUnitsWithQuestObjectId = 26,
    DamageUnitsInTriggerZone = 27,
    PlayerReadyForTurn = 28,
    UnitActionPointsAdded = 29,
    PlayerReserverQteTime = 30,
    GamePopupMessage = 31,
    GameRewardMessage = 32,
    GameCurrentWaveMessage = 33,
    InsertCardInDeckInTriggerZone = 34,
    UnitHealed = 35,
    KillUnitsWithQuestObjectIdInstantly = 36,
    InsertCardInDeckWithObjectId = 37,
    ChangeAccountRating = 38,
    EquipCardWithObjectId = 39,
    RestartLevel = 40,
    ShowTutorial = 41,
    GameLog = 42,
};

// Nothing ties these bounds to the enumeration: a new value 43 needs GAME_EVENT_TYPE_LAST raised
// by hand. The range holds 42 - (-1) + 1 = 44 values, Empty included.
inline constexpr int GAME_EVENT_TYPE_FIRST = -1;
inline constexpr int GAME_EVENT_TYPE_LAST = 42;

// The value's name; empty for a value outside the enumeration.
std::string_view EnumName(GameEventType v);

}  // namespace BrasskeepServer::GameEvents
