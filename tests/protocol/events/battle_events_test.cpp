/*
 * Checks battle events as data: how constructors and rules reports fill their fields, which wire
 * keys they are written under, and what comes back when they are read. The largest test calculates
 * a card use on one of two twin levels, sends the event through MessageCatalogue and replays it on
 * the other. The replay must draw no random numbers and leave both levels in the same state, which
 * works because the calculated outcome travels inside the event's processor. A processor needs
 * Setup before Use on either level.
 */
#include "protocol/events/battle_events.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "foundation/gamedata/battle/cards_db.h"
#include "foundation/serializer/serializer.h"
#include "protocol/message_catalogue.h"
#include "protocol/requests/battle_requests.h"
#include "rules/cells/cell_data.h"
#include "rules/units/server_unit.h"
#include "tests/rules/support/action_fixtures.h"
#include "tests/rules/support/rules_fixtures.h"
#include "tests/rules/support/twin_levels.h"
#include "tests/support/scripted_random.h"

namespace BrasskeepServer {
namespace {

using Ints = std::vector<std::int32_t>;

TEST(BattleEvents, ConstructorsTakeTheirArgumentsInTheRulesOrder) {
    const CellData cell(4, 5);
    const SpawnedUnitEvent spawned(31, 301, 2, 12, cell, 1, UnitDirection::Left);
    EXPECT_EQ(spawned.id, EventId::SpawnedUnit);
    // The eight values all differ, so two swapped arguments would show. Left has the value 3.
    EXPECT_EQ((Ints{spawned.unitId, spawned.deckId, spawned.unitLevel, spawned.unitDataId, spawned.cellI,
                    spawned.cellJ, spawned.team, spawned.direction}),
              (Ints{31, 301, 2, 12, 4, 5, 1, 3}));

    const SpawnEvent spawn(30, 302, 3, 2, 1, 4, 6, 7);
    EXPECT_EQ((Ints{spawn.unitId, spawn.deckId, spawn.unitLevel, spawn.spawnerId, spawn.cellIndex,
                    spawn.unitIndex, spawn.cellI, spawn.cellJ}),
              (Ints{30, 302, 3, 2, 1, 4, 6, 7}));

    const auto processor = std::make_shared<UseCardProcessor>();
    const CardUsedEvent used(4, 5600, 3, 8, processor, UseCardRequest::ACTION_EQUIP, 1, 2, 0);
    // ACTION_EQUIP has the value 8, so the two eights are the target's J and the action, in that
    // order.
    EXPECT_EQ((Ints{used.unitId, used.cardId, used.targetI, used.targetJ, used.action, used.cardIndex,
                    used.actionPoints, used.equipSlotIndex}),
              (Ints{4, 5600, 3, 8, 8, 1, 2, 0}));
    EXPECT_EQ(used.useCardProcessor, processor);

    CardUsedReport report;
    report.unitId = 6;
    report.cardId = 5610;
    report.targetI = 2;
    report.targetJ = 1;
    report.processor = std::make_unique<UseCardProcessor>();
    report.cardIndex = 3;
    report.actionPoints = 1;
    report.equipSlotIndex = 2;
    // Taken before the move, because afterwards the report no longer owns the processor. Comparing
    // it later shows that the event took over the same object.
    const UseCardProcessor* reported = report.processor.get();
    const CardUsedEvent fromReport(std::move(report));
    // The report has no action of its own. The event built from it gets 4, the value of
    // ACTION_USE.
    EXPECT_EQ(
        (Ints{fromReport.unitId, fromReport.cardId, fromReport.targetI, fromReport.targetJ, fromReport.action,
              fromReport.cardIndex, fromReport.actionPoints, fromReport.equipSlotIndex}),
        (Ints{6, 5610, 2, 1, 4, 3, 1, 2}));
    EXPECT_EQ(fromReport.useCardProcessor.get(), reported);

    // Events that follow from a shot refer to it by shared pointer, so they must hold this very
    // object and not a copy.
    const auto shot = std::make_shared<CardUsedEvent>(used);
    const OverwatchUsedEvent overwatch(shot, 1, 3);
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

TEST(BattleEvents, SpawnAndCardUseEventsKeepTheirWireKeys) {
    // Takes the event by its base class, and the derived fields must still be written.
    const auto text = [](const AbstractEvent& e) {
        return Serializer::DataToString(std::get<DataDictionary>(Serializer::SerializeValue(e)));
    };
    // Key order differs from argument order: the level, 2, is under key 1 and the deck, 301, under
    // key 2. Keys 254 and 255 hold the event id and the class id.
    EXPECT_EQ(text(SpawnedUnitEvent(31, 301, 2, 12, CellData(4, 5), 1, UnitDirection::Left)),
              "Data(0: 31 (Int32); 1: 2 (Int32); 2: 301 (Int32); 3: 12 (Int32); 4: 4 (Int32); 5: 5 (Int32); "
              "6: 1 (Int32); 7: 3 (Int32); 254: 5 (Int32); 255: 31 (Int32); );");
    EXPECT_EQ(text(SpawnEvent(30, 302, 3, 2, 1, 4, 6, 7)),
              "Data(0: 30 (Int32); 1: 3 (Int32); 2: 302 (Int32); 3: 2 (Int32); 4: 1 (Int32); 5: 4 (Int32); "
              "6: 6 (Int32); 7: 7 (Int32); 254: 6 (Int32); 255: 32 (Int32); );");
    // Key 5 is absent because there is no processor. The action under key 6 is written as a byte,
    // while the other fields are 32-bit integers.
    EXPECT_EQ(text(CardUsedEvent(4, 5600, 3, 8, nullptr, UseCardRequest::ACTION_USE, 1, 2, 0)),
              "Data(0: 4 (Int32); 1: 5600 (Int32); 2: 3 (Int32); 3: 8 (Int32); 4: 0 (Int32); 6: 4 (Byte); "
              "7: 1 (Int32); 8: 2 (Int32); 254: 9 (Int32); 255: 23 (Int32); );");
}

TEST(BattleEvents, ACardUsedEventWithoutAProcessorOmitsKey5) {
    const CardUsedEvent moved(4, 5600, 3, 8, nullptr, UseCardRequest::ACTION_MOVE, 1, 2, 0);
    const DataDictionary wire = MessageCatalogue::WriteEvent(moved);
    EXPECT_FALSE(wire.Contains(5));
    // ReadEvent returns a base pointer, and the cast gives null if the wire named another class.
    const auto read = std::dynamic_pointer_cast<CardUsedEvent>(MessageCatalogue::ReadEvent(wire));
    ASSERT_NE(read, nullptr);
    // A missing key 5 is a valid form that reads back as no processor, not as an error.
    EXPECT_EQ(read->useCardProcessor, nullptr);
    EXPECT_EQ(read->cardId, 5600);
}

constexpr int kAmmo = 1;
constexpr int kGun = 60;

// The user (team 0) at (1, 0) and an enemy at (1, 2), on both copies of the level.
class CardUsedEventReplayTest : public BrasskeepTest::RulesTables {
  protected:
    // Fills the cover, ammo and card records before the levels and units are made. The gun's
    // weapon refers to the ammo by kAmmo, so that record has to exist by the time the card is
    // used.
    void SetUp() override {
        RulesTables::SetUp();
        BrasskeepTest::AddCoverRecords();
        BrasskeepTest::AddAmmoRecord(kAmmo, 50);
        GameData::CardData gun = BrasskeepTest::MakeCard(kGun, 30, GameData::CardData::AreaType::Round);
        gun.selectionType = GameData::CardData::SelectionType::Unit;
        gun.targetType = GameData::CardData::TargetType::Enemy;
        gun.actionType = Actions::ActionType::Damage;
        gun.actionParameters = {2, 4, 0};
        gun.accuracy = 70;
        gun.weapon = BrasskeepTest::MakeWeapon(1, kAmmo);
        GameData::CardsDB::SetItems({gun});
        twins = std::make_unique<BrasskeepTest::TwinLevels>("....\n....\n....");
        // Adds the unit to both levels and returns the server's one. Its counterpart is found
        // through twins->Replica.
        user = twins->AddUnit(BrasskeepTest::MakeUnitData(1), 0, 1, 0);
        enemy = twins->AddUnit(BrasskeepTest::MakeUnitData(2), 1, 1, 2);
    }
    void TearDown() override {
        // The levels go first, while the records used with them are still in place. After this,
        // user and enemy dangle.
        twins.reset();
        BrasskeepTest::ClearBattleRecords();
        RulesTables::TearDown();
    }

    std::unique_ptr<BrasskeepTest::TwinLevels> twins;
    // Both are borrowed from the server level in twins.
    ServerUnit* user = nullptr;
    ServerUnit* enemy = nullptr;
};

TEST_F(CardUsedEventReplayTest, AUseCalculatedOnTheLevelReplaysOnTheReplicaFromTheWireWithoutDrawing) {
    // Shared rather than unique, because the event below keeps it too.
    auto processor = std::make_shared<UseCardProcessor>();
    {
        BrasskeepTest::ScopedRandom random{3, 10};  // the damage roll, then the miss roll: a hit for 3
        // Binds the use to the server level, so the calculation changes that level and leaves the
        // replica as it was.
        processor->Setup(user, GameData::CardsDB::Get(kGun), -1, enemy->GetCell(), twins->server.get(), true);
        processor->Use();
    }
    // The hit for 3 leaves the server's enemy with 7, the figure the replica has to reach below.
    ASSERT_EQ(enemy->health, 7);
    const CardUsedEvent used(user->id, kGun, 1, 2, processor, UseCardRequest::ACTION_USE, -1, 1, 0);

    const auto read = std::dynamic_pointer_cast<CardUsedEvent>(
        MessageCatalogue::ReadEvent(MessageCatalogue::WriteEvent(used)));
    ASSERT_NE(read, nullptr);
    ASSERT_NE(read->useCardProcessor, nullptr);
    // Reading builds a new processor, so the replay depends on what the wire carried and not on
    // the object calculated above.
    EXPECT_NE(read->useCardProcessor, processor);
    // The calculated mark has to survive the trip, as it lets Use apply stored results instead of
    // rolling again.
    EXPECT_TRUE(read->useCardProcessor->IsCalculated());
    {
        // A script with no numbers in it, present to count draws. A count of 0 shows that the
        // replay rolled nothing.
        BrasskeepTest::ScopedRandom none;
        // Just the level is passed this time. User, card and target come from the processor that
        // was read.
        read->useCardProcessor->Setup(*twins->replica);
        read->useCardProcessor->Use();
        EXPECT_EQ(none.Draws(), 0);
    }
    EXPECT_EQ(twins->Replica(enemy)->health, 7);
    // Compares the whole state of both levels, so a difference in anything other than the enemy's
    // health shows as well.
    EXPECT_EQ(BrasskeepTest::LevelState(*twins->replica), BrasskeepTest::LevelState(*twins->server));
}

TEST(BattleEvents, KillEventOfOneUnitHoldsThatId) {
    const KillUnitsEvent one(7, true);
    // The constructor for a single id wraps it in a list, so readers of unitIds handle one unit
    // and many in the same way.
    EXPECT_EQ(one.unitIds, (Ints{7}));
    EXPECT_TRUE(one.forGameEvent);
    const KillUnitsEvent many(Ints{3, 8}, false);
    EXPECT_EQ(many.unitIds, (Ints{3, 8}));
    EXPECT_FALSE(many.forGameEvent);
}

TEST(BattleEvents, SpawnEventsFromTheLevelsReports) {
    // cellI and cellJ are left unset on purpose here: the event must then carry -1 for both,
    // meaning that no grid cell was given.
    SpawnReport report;
    report.unitId = 9;
    report.deckId = 303;
    report.unitLevel = 2;
    report.spawnerId = 1;
    report.cellIndex = 0;
    report.unitIndex = 3;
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
    // Right has the value 2, the last number in the expected list.
    EXPECT_EQ((Ints{spawned.unitId, spawned.deckId, spawned.unitLevel, spawned.unitDataId, spawned.cellI,
                    spawned.cellJ, spawned.team, spawned.direction}),
              (Ints{10, 304, 1, 12, 2, 3, 1, 2}));
}

TEST(BattleEvents, EventsWithoutFieldsCarryOnlyTheirIdAndClass) {
    for (const auto& e : std::vector<std::shared_ptr<AbstractGameEvent>>{
             std::make_shared<UnitPassedTurnEvent>(), std::make_shared<TurnTimeEndedEvent>()}) {
        // Written through the base type, as events in a response are, so the class id under key
        // 255 is what identifies the event.
        const DataValue wire = Serializer::SerializeValue<AbstractEvent>(*e);
        const auto& d = std::get<DataDictionary>(wire);
        // Exactly two entries rules out any extra field, and stopping here on failure protects the
        // lookups below.
        ASSERT_EQ(d.Size(), 2u);
        EXPECT_EQ(*d.Find(254), DataValue(static_cast<std::int32_t>(e->id)));
        EXPECT_EQ(*d.Find(255), DataValue(static_cast<std::int32_t>(e->GetClassInfo().sendableId)));
    }
}

}  // namespace
}  // namespace BrasskeepServer
