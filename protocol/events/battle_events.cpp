/*
 * Fills the battle events from rule reports or loose arguments and describes each event's fields
 * for the serializer. The constructors here delegate until they reach the default one, which sets
 * the event id, and then assign the fields. Each StaticClassInfo pairs members with numeric keys
 * in a constant table, adds the class's names and base, and returns the same object on every call.
 * A registration macro follows each of these functions. The keys are independent of constructor
 * order, and changing one changes the wire form.
 */
#include "protocol/events/battle_events.h"

#include "foundation/serializer/field_table.h"
#include "rules/cells/cell_data.h"

namespace BrasskeepServer {

// Only the cell's i and j are taken, so the event keeps no tie to the CellData. Going through a
// report leaves one constructor that assigns the fields.
SpawnedUnitEvent::SpawnedUnitEvent(std::int32_t unit, std::int32_t deck, std::int32_t level,
                                   std::int32_t dataId, const CellData& cell, std::int32_t unitTeam,
                                   UnitDirection facing)
    : SpawnedUnitEvent(SpawnedUnitReport{unit, deck, level, dataId, cell.i, cell.j, unitTeam, facing}) {}

SpawnedUnitEvent::SpawnedUnitEvent(const SpawnedUnitReport& report) : SpawnedUnitEvent() {
    unitId = report.unitId;
    deckId = report.deckId;
    unitLevel = report.unitLevel;
    unitDataId = report.unitDataId;
    cellI = report.cellI;
    cellJ = report.cellJ;
    team = report.team;
    // The field is a plain Int32, so the enum is cast here; UnitChangedDirectionEvent keeps its
    // direction as the enum itself.
    direction = static_cast<std::int32_t>(report.direction);
}

// All eight parameters are Int32, so swapped arguments compile. The deck comes before the level
// here, while their keys run the other way: unit 7, deck 3, level 2 goes out as key 0 = 7, key 1 =
// 2, key 2 = 3.
SpawnEvent::SpawnEvent(std::int32_t unit, std::int32_t deck, std::int32_t level, std::int32_t spawner,
                       std::int32_t spawnCellIndex, std::int32_t spawnUnitIndex, std::int32_t i,
                       std::int32_t j)
    : SpawnEvent() {
    unitId = unit;
    deckId = deck;
    unitLevel = level;
    spawnerId = spawner;
    cellIndex = spawnCellIndex;
    unitIndex = spawnUnitIndex;
    cellI = i;
    cellJ = j;
}

// Unpacks the report into the loose-argument constructor, so both forms fill the fields in one
// place. The order here must follow that constructor's parameters, not the order of the fields.
SpawnEvent::SpawnEvent(const SpawnReport& report)
    : SpawnEvent(report.unitId, report.deckId, report.unitLevel, report.spawnerId, report.cellIndex,
                 report.unitIndex, report.cellI, report.cellJ) {}

CardUsedEvent::CardUsedEvent(std::int32_t unit, std::int32_t card, std::int32_t i, std::int32_t j,
                             std::shared_ptr<UseCardProcessor> processor, std::uint8_t cardAction,
                             std::int32_t index, std::int32_t points, std::int32_t equipSlot)
    : CardUsedEvent() {
    unitId = unit;
    cardId = card;
    targetI = i;
    targetJ = j;
    useCardProcessor = std::move(processor);
    action = cardAction;
    cardIndex = index;
    actionPoints = points;
    equipSlotIndex = equipSlot;
}

// The report is taken by value, so its processor can be moved out while the other members are
// still being read. No member is read twice, so the order in which the arguments are evaluated
// does not matter.
CardUsedEvent::CardUsedEvent(CardUsedReport report)
    : CardUsedEvent(report.unitId, report.cardId, report.targetI, report.targetJ, std::move(report.processor),
                    report.action, report.cardIndex, report.actionPoints, report.equipSlotIndex) {}

const ClassInfo& SpawnedUnitEvent::StaticClassInfo() {
    // A key belongs to one field within the table, and none of these reach the reserved keys from
    // 249 up. The statics live as long as the program, so the returned reference stays valid.
    static constexpr FieldInfo fields[] = {
        BK_FIELD(SpawnedUnitEvent, unitId, {.code = 0}), BK_FIELD(SpawnedUnitEvent, unitLevel, {.code = 1}),
        BK_FIELD(SpawnedUnitEvent, deckId, {.code = 2}), BK_FIELD(SpawnedUnitEvent, unitDataId, {.code = 3}),
        BK_FIELD(SpawnedUnitEvent, cellI, {.code = 4}),  BK_FIELD(SpawnedUnitEvent, cellJ, {.code = 5}),
        BK_FIELD(SpawnedUnitEvent, team, {.code = 6}),   BK_FIELD(SpawnedUnitEvent, direction, {.code = 7}),
    };
    static constexpr ClassInfo info = MakeClassInfo<SpawnedUnitEvent, AbstractGameEvent>(
        "SpawnedUnitEvent", "BrasskeepServer.Events.SpawnedUnitEvent", fields);
    return info;
}
BK_REGISTER_SENDABLE(SpawnedUnitEvent)

const ClassInfo& SpawnEvent::StaticClassInfo() {
    // Keys 0 to 2 mean the same as in SpawnedUnitEvent. From key 3 on the two differ, with cellI
    // at 6 here and at 4 there, so the tables are not interchangeable.
    static constexpr FieldInfo fields[] = {
        BK_FIELD(SpawnEvent, unitId, {.code = 0}),    BK_FIELD(SpawnEvent, unitLevel, {.code = 1}),
        BK_FIELD(SpawnEvent, deckId, {.code = 2}),    BK_FIELD(SpawnEvent, spawnerId, {.code = 3}),
        BK_FIELD(SpawnEvent, cellIndex, {.code = 4}), BK_FIELD(SpawnEvent, unitIndex, {.code = 5}),
        BK_FIELD(SpawnEvent, cellI, {.code = 6}),     BK_FIELD(SpawnEvent, cellJ, {.code = 7}),
    };
    static constexpr ClassInfo info = MakeClassInfo<SpawnEvent, AbstractGameEvent>(
        "SpawnEvent", "BrasskeepServer.Events.SpawnEvent", fields);
    return info;
}
BK_REGISTER_SENDABLE(SpawnEvent)

const ClassInfo& UnitTurnEvent::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(UnitTurnEvent, unitId, {.code = 0}),
        BK_FIELD(UnitTurnEvent, team, {.code = 1}),
        BK_FIELD(UnitTurnEvent, nextPhase, {.code = 2}),
    };
    static constexpr ClassInfo info = MakeClassInfo<UnitTurnEvent, AbstractGameEvent>(
        "UnitTurnEvent", "BrasskeepServer.Events.UnitTurnEvent", fields);
    return info;
}
BK_REGISTER_SENDABLE(UnitTurnEvent)

const ClassInfo& UnitChangedDirectionEvent::StaticClassInfo() {
    // No unit id is among these fields, so the receiver has to know whose turn it is to apply the
    // direction.
    static constexpr FieldInfo fields[] = {
        BK_FIELD(UnitChangedDirectionEvent, direction, {.code = 0}),
    };
    static constexpr ClassInfo info = MakeClassInfo<UnitChangedDirectionEvent, AbstractGameEvent>(
        "UnitChangedDirectionEvent", "BrasskeepServer.Events.UnitChangedDirectionEvent", fields);
    return info;
}
BK_REGISTER_SENDABLE(UnitChangedDirectionEvent)

const ClassInfo& CardUsedEvent::StaticClassInfo() {
    // The processor is the one optional key, because a use without card actions has a null
    // pointer. The other eight are plain numbers and so hold a value at all times.
    static constexpr FieldInfo fields[] = {
        BK_FIELD(CardUsedEvent, unitId, {.code = 0}),
        BK_FIELD(CardUsedEvent, cardId, {.code = 1}),
        BK_FIELD(CardUsedEvent, targetI, {.code = 2}),
        BK_FIELD(CardUsedEvent, targetJ, {.code = 3}),
        BK_FIELD(CardUsedEvent, equipSlotIndex, {.code = 4}),
        BK_FIELD(CardUsedEvent, useCardProcessor, {.code = 5, .isOptional = true}),
        BK_FIELD(CardUsedEvent, action, {.code = 6}),
        BK_FIELD(CardUsedEvent, cardIndex, {.code = 7}),
        BK_FIELD(CardUsedEvent, actionPoints, {.code = 8}),
    };
    static constexpr ClassInfo info = MakeClassInfo<CardUsedEvent, AbstractGameEvent>(
        "CardUsedEvent", "BrasskeepServer.Events.CardUsedEvent", fields);
    return info;
}
BK_REGISTER_SENDABLE(CardUsedEvent)

const ClassInfo& CardsDroppedEvent::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(CardsDroppedEvent, cardsDroppedIndexes, {.code = 0}),
        BK_FIELD(CardsDroppedEvent, cardsDrawed, {.code = 1}),
    };
    static constexpr ClassInfo info = MakeClassInfo<CardsDroppedEvent, AbstractGameEvent>(
        "CardsDroppedEvent", "BrasskeepServer.Events.CardsDroppedEvent", fields);
    return info;
}
BK_REGISTER_SENDABLE(CardsDroppedEvent)

const ClassInfo& UnitPassedTurnEvent::StaticClassInfo() {
    // C++ has no zero-length arrays, so an event without fields of its own uses an empty span. The
    // event id and what the base holds are all it carries.
    static constexpr std::span<const FieldInfo> fields{};
    static constexpr ClassInfo info = MakeClassInfo<UnitPassedTurnEvent, AbstractGameEvent>(
        "UnitPassedTurnEvent", "BrasskeepServer.Events.UnitPassedTurnEvent", fields);
    return info;
}
BK_REGISTER_SENDABLE(UnitPassedTurnEvent)

const ClassInfo& UnitDiedEvent::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(UnitDiedEvent, cardUsedEvent, {.code = 0}),
    };
    static constexpr ClassInfo info = MakeClassInfo<UnitDiedEvent, AbstractGameEvent>(
        "UnitDiedEvent", "BrasskeepServer.Events.UnitDiedEvent", fields);
    return info;
}
BK_REGISTER_SENDABLE(UnitDiedEvent)

const ClassInfo& RemoveStatusEvent::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(RemoveStatusEvent, unitId, {.code = 0}),
        BK_FIELD(RemoveStatusEvent, statusId, {.code = 1}),
    };
    static constexpr ClassInfo info = MakeClassInfo<RemoveStatusEvent, AbstractGameEvent>(
        "RemoveStatusEvent", "BrasskeepServer.Events.RemoveStatusEvent", fields);
    return info;
}
BK_REGISTER_SENDABLE(RemoveStatusEvent)

const ClassInfo& OverwatchUsedEvent::StaticClassInfo() {
    // This equipSlotIndex is the event's own key 1, apart from the nested use's equipSlotIndex at
    // key 4. The two are set separately, and nothing here makes them agree.
    static constexpr FieldInfo fields[] = {
        BK_FIELD(OverwatchUsedEvent, cardUsedEvent, {.code = 0}),
        BK_FIELD(OverwatchUsedEvent, equipSlotIndex, {.code = 1}),
        BK_FIELD(OverwatchUsedEvent, currentAmmoCapacity, {.code = 2}),
    };
    static constexpr ClassInfo info = MakeClassInfo<OverwatchUsedEvent, AbstractGameEvent>(
        "OverwatchUsedEvent", "BrasskeepServer.Events.OverwatchUsedEvent", fields);
    return info;
}
BK_REGISTER_SENDABLE(OverwatchUsedEvent)

const ClassInfo& GameEndedEvent::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(GameEndedEvent, winnerTeamId, {.code = 0}),
    };
    static constexpr ClassInfo info = MakeClassInfo<GameEndedEvent, AbstractGameEvent>(
        "GameEndedEvent", "BrasskeepServer.Events.GameEndedEvent", fields);
    return info;
}
BK_REGISTER_SENDABLE(GameEndedEvent)

const ClassInfo& KillUnitsEvent::StaticClassInfo() {
    // One array covers a single unit as well as many, so the single-unit constructor needs no key
    // of its own.
    static constexpr FieldInfo fields[] = {
        BK_FIELD(KillUnitsEvent, unitIds, {.code = 0}),
        BK_FIELD(KillUnitsEvent, forGameEvent, {.code = 1}),
    };
    static constexpr ClassInfo info = MakeClassInfo<KillUnitsEvent, AbstractGameEvent>(
        "KillUnitsEvent", "BrasskeepServer.Events.KillUnitsEvent", fields);
    return info;
}
BK_REGISTER_SENDABLE(KillUnitsEvent)

const ClassInfo& TurnTimeEndedEvent::StaticClassInfo() {
    // Empty span for the same reason as in UnitPassedTurnEvent: there are no fields to list.
    static constexpr std::span<const FieldInfo> fields{};
    static constexpr ClassInfo info = MakeClassInfo<TurnTimeEndedEvent, AbstractGameEvent>(
        "TurnTimeEndedEvent", "BrasskeepServer.Events.TurnTimeEndedEvent", fields);
    return info;
}
BK_REGISTER_SENDABLE(TurnTimeEndedEvent)

}  // namespace BrasskeepServer
