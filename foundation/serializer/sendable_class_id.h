/*
 * Ties each class's short name to the number that stands for it on the wire, once as an
 * enumeration and once as an array of names indexed by that number. A constexpr search over the
 * array turns a name into its id, which the field tables use to fill in their class entries. The
 * enumeration and the array have to list the same classes in the same order, since nothing but the
 * position links them.
 */
#pragma once
// The class ids that travel under key 255 with a polymorphic object. Both peers hold this same
// table; ids are never reused or renumbered. Actions come first (1-21), then the events (22-40).

#include <array>
#include <cstdint>
#include <string_view>

namespace BrasskeepServer {

// The underlying type is fixed because the id is written to the wire as a 32-bit integer. A new
// class takes the next free number, its name at the same index of the array below, and a higher
// maximum.
enum class SendableClassId : std::int32_t {
    None = 0,
    AddActionPointsAction = 1,
    AddDefenceIfMoreLessParamAction = 2,
    AddHealthForEffortAction = 3,
    ChanceDamageAction = 4,
    ChangeRageAction = 5,
    DamageAction = 6,
    DecreaseDefenceReceiveHealthAction = 7,
    DefenceAction = 8,
    DestroyEquipmentAction = 9,
    DrawCardsAction = 10,
    DropCardsFromHand = 11,
    EffortAction = 12,
    EffortForDefenceAction = 13,
    HealAction = 14,
    KillUnitsOfTypeAction = 15,
    ModifyParamAction = 16,
    NoneAction = 17,
    RewardAction = 18,
    SpawnUnitAction = 19,
    StatusAction = 20,
    AddHealthForDamageAction = 21,
    CardsDroppedEvent = 22,
    CardUsedEvent = 23,
    GameEndedEvent = 24,
    GameReadyEvent = 25,
    KillUnitsEvent = 26,
    MessageFromServerEvent = 27,
    MissionCompletedEvent = 28,
    OverwatchUsedEvent = 29,
    RemoveStatusEvent = 30,
    SpawnedUnitEvent = 31,
    SpawnEvent = 32,
    TurnTimeEndedEvent = 33,
    UnitChangedDirectionEvent = 34,
    UnitDiedEvent = 35,
    UnitPassedTurnEvent = 36,
    UnitTurnEvent = 37,
    AchievementEvent = 38,
    AbstractEvent = 39,
    AbstractGameEvent = 40,
};

// Sizes the name array and the serializer's registry, and bounds the ids accepted from received
// data; an id above it is refused as unknown.
inline constexpr std::int32_t kMaxSendableClassId = 40;

// Short class names by id; index 0 is unused.
inline constexpr std::array<std::string_view, kMaxSendableClassId + 1> kSendableClassNames = {
    "",
    "AddActionPointsAction",
    "AddDefenceIfMoreLessParamAction",
    "AddHealthForEffortAction",
    "ChanceDamageAction",
    "ChangeRageAction",
    "DamageAction",
    "DecreaseDefenceReceiveHealthAction",
    "DefenceAction",
    "DestroyEquipmentAction",
    "DrawCardsAction",
    "DropCardsFromHand",
    "EffortAction",
    "EffortForDefenceAction",
    "HealAction",
    "KillUnitsOfTypeAction",
    "ModifyParamAction",
    "NoneAction",
    "RewardAction",
    "SpawnUnitAction",
    "StatusAction",
    "AddHealthForDamageAction",
    "CardsDroppedEvent",
    "CardUsedEvent",
    "GameEndedEvent",
    "GameReadyEvent",
    "KillUnitsEvent",
    "MessageFromServerEvent",
    "MissionCompletedEvent",
    "OverwatchUsedEvent",
    "RemoveStatusEvent",
    "SpawnedUnitEvent",
    "SpawnEvent",
    "TurnTimeEndedEvent",
    "UnitChangedDirectionEvent",
    "UnitDiedEvent",
    "UnitPassedTurnEvent",
    "UnitTurnEvent",
    "AchievementEvent",
    "AbstractEvent",
    "AbstractGameEvent",
};

// The id of a class by its short name; None when the table has no such class.
constexpr SendableClassId SendableClassIdOf(std::string_view shortName) {
    // The spelling must match exactly. A linear search is enough: class tables declared constexpr
    // run it while compiling.
    for (std::int32_t id = 1; id <= kMaxSendableClassId; ++id) {
        if (kSendableClassNames[static_cast<std::size_t>(id)] == shortName) {
            // The position is the id, so "DamageAction" at index 6 becomes
            // SendableClassId::DamageAction.
            return static_cast<SendableClassId>(id);
        }
    }
    return SendableClassId::None;
}

// Samples near the start, in the middle and at the end catch a shifted table: a name left out
// moves the later ones down by one.
static_assert(SendableClassIdOf("DamageAction") == SendableClassId::DamageAction);
static_assert(SendableClassIdOf("CardUsedEvent") == SendableClassId::CardUsedEvent);
// The last id fails for a single omission anywhere above it. Two swapped names elsewhere would
// still pass, so keep the order by hand.
static_assert(SendableClassIdOf("AbstractGameEvent") == SendableClassId::AbstractGameEvent);

}  // namespace BrasskeepServer
