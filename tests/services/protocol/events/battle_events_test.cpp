/*
 * Builds battle events by hand and checks two things apart: which constructor argument lands in
 * which field, and under which numeric key a field reaches the serialized dictionary. The expected
 * lists spell out plain integers, so arguments of the same type that change places show up as a
 * wrong list. An event here is constructed and then either read directly or passed through
 * Serializer, with no link, queue or account involved.
 */
#include "services/protocol/events/battle_events.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "foundation/serializer/serializer.h"
#include "rules/cells/cell_data.h"
#include "services/protocol/requests/battle_requests.h"

namespace BrasskeepServer {
namespace {

using Ints = std::vector<std::int32_t>;

TEST(BattleEvents, ConstructorsTakeTheirArgumentsInTheRulesOrder) {
    const CellData cell(4, 5);
    // The cell is one argument but fills two fields, 4 and 5, and UnitDirection::Left compares as
    // the integer 3, so a renumbered enum fails here just as a changed argument order does.
    const SpawnedUnitEvent spawned(31, 301, 2, 12, cell, 1, UnitDirection::Left);
    EXPECT_EQ(spawned.id, EventId::SpawnedUnit);
    EXPECT_EQ((Ints{spawned.unitId, spawned.deckId, spawned.unitLevel, spawned.unitDataId, spawned.cellI,
                    spawned.cellJ, spawned.team, spawned.direction}),
              (Ints{31, 301, 2, 12, 4, 5, 1, 3}));

    const SpawnEvent spawn(30, 302, 3, 2, 1, 4, 6, 7);
    EXPECT_EQ((Ints{spawn.unitId, spawn.deckId, spawn.unitLevel, spawn.spawnerId, spawn.cellIndex,
                    spawn.unitIndex, spawn.cellI, spawn.cellJ}),
              (Ints{30, 302, 3, 2, 1, 4, 6, 7}));

    const CardUsedEvent used(4, 5600, 3, 8, UseCardRequest::ACTION_EQUIP, 1, 2, 0);
    EXPECT_EQ((Ints{used.unitId, used.cardId, used.targetI, used.targetJ, used.action, used.cardIndex,
                    used.actionPoints, used.equipSlotIndex}),
              (Ints{4, 5600, 3, 8, 8, 1, 2, 0}));

    const auto shot = std::make_shared<CardUsedEvent>(used);
    const OverwatchUsedEvent overwatch(shot, 1, 3);
    // Shared pointers compare by address: both wrapping events must hold the very CardUsedEvent
    // handed in, and an equal copy would fail.
    EXPECT_EQ(overwatch.cardUsedEvent, shot);
    EXPECT_EQ((Ints{overwatch.equipSlotIndex, overwatch.currentAmmoCapacity}), (Ints{1, 3}));
    EXPECT_EQ(UnitDiedEvent(shot).cardUsedEvent, shot);

    const RemoveStatusEvent removed(4, 2);
    EXPECT_EQ((Ints{removed.unitId, removed.statusId}), (Ints{4, 2}));
    const CardsDroppedEvent dropped({0, 2}, {5600});
    EXPECT_EQ(dropped.cardsDroppedIndexes, (Ints{0, 2}));
    EXPECT_EQ(dropped.cardsDrawed, (Ints{5600}));
    EXPECT_EQ(UnitChangedDirectionEvent(UnitDirection::Down).direction, UnitDirection::Down);
    EXPECT_EQ(GameEndedEvent(-1).winnerTeamId, -1);
}

// Keys do not follow the constructor order: a spawn takes deck 301 before level 2, yet writes the
// level under 1 and the deck under 2. A card use writes its last argument, the equip slot, under
// 4, leaves out key 5 and stores the action under 6 as a Byte. The text pins the number type too,
// so widening a field fails as well.
TEST(BattleEvents, SpawnAndCardUseEventsKeepTheirWireKeys) {
    const auto text = [](const AbstractEvent& e) {
        return Serializer::DataToString(std::get<DataDictionary>(Serializer::SerializeValue(e)));
    };
    EXPECT_EQ(text(SpawnedUnitEvent(31, 301, 2, 12, CellData(4, 5), 1, UnitDirection::Left)),
              "Data(0: 31 (Int32); 1: 2 (Int32); 2: 301 (Int32); 3: 12 (Int32); 4: 4 (Int32); 5: 5 (Int32); "
              "6: 1 (Int32); 7: 3 (Int32); 254: 5 (Int32); 255: 31 (Int32); );");
    EXPECT_EQ(text(SpawnEvent(30, 302, 3, 2, 1, 4, 6, 7)),
              "Data(0: 30 (Int32); 1: 3 (Int32); 2: 302 (Int32); 3: 2 (Int32); 4: 1 (Int32); 5: 4 (Int32); "
              "6: 6 (Int32); 7: 7 (Int32); 254: 6 (Int32); 255: 32 (Int32); );");
    EXPECT_EQ(text(CardUsedEvent(4, 5600, 3, 8, UseCardRequest::ACTION_USE, 1, 2, 0)),
              "Data(0: 4 (Int32); 1: 5600 (Int32); 2: 3 (Int32); 3: 8 (Int32); 4: 0 (Int32); 6: 4 (Byte); "
              "7: 1 (Int32); 8: 2 (Int32); 254: 9 (Int32); 255: 23 (Int32); );");
}

// A bare id must become a list of one element; handing 7 to a vector's size constructor would give
// seven zeros instead of {7}.
TEST(BattleEvents, KillEventOfOneUnitHoldsThatId) {
    const KillUnitsEvent one(7, true);
    EXPECT_EQ(one.unitIds, (Ints{7}));
    EXPECT_TRUE(one.forGameEvent);
    const KillUnitsEvent many(Ints{3, 8}, false);
    EXPECT_EQ(many.unitIds, (Ints{3, 8}));
    EXPECT_FALSE(many.forGameEvent);
}

TEST(BattleEvents, SpawnEventsFromTheLevelsReports) {
    SpawnReport report;
    report.unitId = 9;
    report.deckId = 303;
    report.unitLevel = 2;
    report.spawnerId = 1;
    report.cellIndex = 0;
    report.unitIndex = 3;
    // The report was given no cell, so the event's coordinates come out as -1, while the
    // SpawnedUnitReport below passes on its own 2 and 3.
    const SpawnEvent spawn(report);
    EXPECT_EQ((Ints{spawn.unitId, spawn.deckId, spawn.unitLevel, spawn.spawnerId, spawn.cellIndex,
                    spawn.unitIndex, spawn.cellI, spawn.cellJ}),
              (Ints{9, 303, 2, 1, 0, 3, -1, -1}));

    SpawnedUnitReport unit;
    unit.unitId = 10;
    unit.deckId = 304;
    unit.unitLevel = 1;
    unit.unitDataId = 12;
    unit.cellI = 2;
    unit.cellJ = 3;
    unit.team = 1;
    unit.direction = UnitDirection::Right;
    const SpawnedUnitEvent spawned(unit);
    EXPECT_EQ((Ints{spawned.unitId, spawned.deckId, spawned.unitLevel, spawned.unitDataId, spawned.cellI,
                    spawned.cellJ, spawned.team, spawned.direction}),
              (Ints{10, 304, 1, 12, 2, 3, 1, 2}));
}

TEST(BattleEvents, EventsWithoutFieldsCarryOnlyTheirIdAndClass) {
    for (const auto& e : std::vector<std::shared_ptr<AbstractGameEvent>>{
             std::make_shared<UnitPassedTurnEvent>(), std::make_shared<TurnTimeEndedEvent>()}) {
        const DataValue wire = Serializer::SerializeValue<AbstractEvent>(*e);
        const auto& d = std::get<DataDictionary>(wire);
        // With two entries in total, finding both 254 (event id) and 255 (class id) leaves no room
        // for a field of the event's own.
        ASSERT_EQ(d.Size(), 2u);
        EXPECT_EQ(*d.Find(254), DataValue(static_cast<std::int32_t>(e->id)));
        EXPECT_EQ(*d.Find(255), DataValue(static_cast<std::int32_t>(e->GetClassInfo().sendableId)));
    }
}

}  // namespace
}  // namespace BrasskeepServer
