/*
 * Checks that a unit's state survives the path from ServerUnit through bytes and UnitSaveRecord
 * back into a LevelData, and that bad data is refused with an exact message. The fixture fills the
 * card, deck and unit tables before building a level, and its helpers turn a unit into bytes and
 * bytes into a record. One heavily altered unit feeds the round trip, the damaged records and the
 * cut reads, while a hand-written byte sequence pins the layout independently of the writer. Tests
 * that load the altered unit do so into a separate level, so nothing carries over from the one
 * that made it.
 */
#include "rules/units/unit_save_record.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/gamedata/battle/cards_db.h"
#include "foundation/gamedata/battle/units_db.h"
#include "foundation/gamedata/campaign/decks_db.h"
#include "rules/level/level_data.h"
#include "rules/units/server_unit.h"
#include "tests/rules/support/rules_fixtures.h"
#include "tests/support/file_bytes.h"

namespace BrasskeepServer {
namespace {

using BrasskeepTest::FileBytes;
using BrasskeepTest::MakeCard;
using BrasskeepTest::MakeLevel;
using BrasskeepTest::MakeUnitData;
using BrasskeepTest::RecordingEvents;
using Bytes = std::vector<std::uint8_t>;
using Lines = std::vector<std::string>;

// Four columns by two rows. GetCell takes the column first: (3, 0) lies on this map, which it
// would not if the first number were the row.
constexpr const char* MAP = "....\n....";

class UnitSaveRecordTest : public BrasskeepTest::RulesTables {
  protected:
    void SetUp() override {
        RulesTables::SetUp();
        // Card 11 needs ammunition because the altered unit uses slot 0: the capacity starts at 4,
        // CardUsed leaves 3, and the round trip looks for that 3.
        GameData::CardData rifle = MakeCard(11);
        rifle.ammoCapacity = 4;
        GameData::CardsDB::SetItems({rifle, MakeCard(12), MakeCard(13), MakeCard(14), MakeCard(15)});
        const std::int32_t deck[] = {11, 12, 13};
        GameData::DecksDB::SetItems({GameData::DeckData(5, deck)});
        // Unit data 9 is in the units table but asks for death card 41, which the cards table
        // lacks. Building from it fails for another reason than an unknown dataId such as 77, so
        // the damaged-record test can tell the two apart.
        GameData::UnitData missingDeathCard = MakeUnitData(9);
        missingDeathCard.deathCard = 41;
        GameData::UnitsDB::SetItems({MakeUnitData(7), missingDeathCard});
        level = MakeLevel(MAP);
    }

    static Bytes Save(const ServerUnit& unit) {
        BinaryWriter writer;
        unit.Save(writer);
        return writer.Take();
    }
    // Bytes left over after a read raise no exception by themselves, so AtEnd is what catches a
    // reader that stops short of the writer. When Read throws, that check is skipped and the
    // caller sees just the exception.
    static UnitSaveRecord Read(const Bytes& bytes, int version = 3) {
        BinaryReader reader(bytes);
        UnitSaveRecord record = UnitSaveRecord::Read(reader, version);
        EXPECT_TRUE(reader.AtEnd());
        return record;
    }
    // The status gets no id here. The unit numbers it when it is added, so the order of the
    // AddStatus calls decides the ids.
    static std::unique_ptr<Status> MakeStatus(int cardId, int power, int duration, int userId) {
        auto status = std::make_unique<Status>();
        status->SetData(Status::Type::UnitUseCard, GameData::CardsDB::Get(cardId), power, duration);
        status->userId = userId;
        status->userTeam = 2;
        return status;
    }

    // A unit a battle has worked on: moved, hit, a card used, equipment changed, statuses on it.
    ServerUnit* Veteran() {
        ServerUnit* unit = level->CreateUnit(30, *GameData::UnitsDB::Get(7), 1, 3, 5);
        unit->SetCell(level->GetCell(2, 1));
        unit->SetDirection(UnitDirection::Left);
        unit->Damage(4, nullptr, nullptr, -1);
        unit->IncreaseDefence(2, false);
        unit->CardUsed(0, 4, 1);
        unit->aiBehavior = BrainTypes::BehaviorType::Agressive;
        unit->creepGroup = 100002;
        unit->StartOverwatch();
        unit->spawnerUnitIndex = 2;
        unit->SetDeathCard(GameData::CardsDB::Get(14), 9);
        unit->RemoveEquipment(1);
        unit->EquipWeaponImprovement(GameData::CardsDB::Get(13), 0);
        // Ids run 0, 1, 2 in order of adding, and the first status is removed before the third
        // arrives. That leaves ids 1 and 2 with the next id at 3, so a loader that renumbered from
        // 0 would show up.
        unit->AddStatus(MakeStatus(15, -3, 2, 8));
        unit->AddStatus(MakeStatus(15, 5, 1, 9));
        unit->RemoveStatus(0);
        unit->AddStatus(MakeStatus(12, 1, 3, 8));
        // Makes the deck four cards long where deck 5 in the table has three, so a loader that
        // refilled the deck from the table instead of the record would fail the byte comparison.
        unit->InsertCardToHand(12);
        unit->visibilityRange = 35;
        return unit;
    }

    std::unique_ptr<LevelData> level;
};

TEST_F(UnitSaveRecordTest, AUnitReadBackAndWrittenAgainGivesTheSameBytes) {
    const Bytes saved = Save(*Veteran());

    // A second level forces the cell to be looked up again on the new map. The listener has to be
    // attached before LoadUnit, or the event raised during creation would be missed.
    auto fresh = MakeLevel(MAP);
    RecordingEvents events;
    fresh->AddGameEventsListener(&events);
    ServerUnit* loaded = fresh->LoadUnit(Read(saved));
    // Comparing bytes covers saved fields that have no check of their own below. It cannot notice
    // a value that both saving and loading leave out.
    EXPECT_EQ(Save(*loaded), saved);

    // Creation tells the level of the new unit's action points; restoring tells nobody.
    EXPECT_EQ(events.lines, (Lines{"UnitActionPointsAdded 2"}));
    EXPECT_EQ(loaded->id, 1);
    EXPECT_EQ(loaded->health, 6);
    EXPECT_EQ(loaded->GetActionPoints(), 1);
    EXPECT_EQ(loaded->GetCell(), fresh->GetCell(2, 1));
    // The record holds a single position, so after loading the current and the previous cell are
    // the same one.
    EXPECT_EQ(loaded->GetPrevCell(), loaded->GetCell());
    EXPECT_EQ(fresh->GetCell(2, 1)->GetOccupant(), loaded);
    EXPECT_EQ(loaded->GetOverwatchState(), ServerUnit::OverwatchState::Ready);
    EXPECT_FALSE(loaded->GetEquipment()[1].HasCard());
    EXPECT_EQ(loaded->GetEquipment()[0].ammoCapacity, 3);
    ASSERT_EQ(loaded->GetStatuses().size(), 2u);
    EXPECT_EQ(loaded->GetStatuses()[0]->id, 1);
    EXPECT_EQ(loaded->GetStatuses()[1]->id, 2);
    EXPECT_EQ(loaded->GetStatuses()[1]->GetUnit(), loaded);
    EXPECT_TRUE(fresh->GetUnits().empty());  // the level registers its loaded units itself
}

TEST_F(UnitSaveRecordTest, AHandBuiltRecordLoadsFieldByField) {
    // Written out by hand so that a matching mistake in writer and reader cannot hide. Enums and
    // cell coordinates take one byte, the rest four bytes with the lowest first. The deck and the
    // statuses are preceded by a count, whereas the three slots have none. An empty slot is a lone
    // zero card id: no ammunition or improvement follows it, so slot 1 takes 4 bytes where slots 0
    // and 2 take 12.
    const Bytes bytes = FileBytes()
                            .I32(60)  // questObjectId
                            .I32(4)   // id
                            .I32(2)   // unitLevel
                            .I32(1)   // team
                            .I32(-1)  // deckId
                            .I32(7)   // dataId
                            .I32(3)   // defencePoints
                            .U8(2)    // direction Right
                            .I32(0)   // health: saved dead
                            .I32(1)   // actionPoints
                            .U8(2)    // aiBehavior Defensive
                            .I32(17)  // creepGroup
                            .U8(2)    // overwatchState Used
                            .I32(6)   // statusIdCounter
                            .I32(1)   // spawnerUnitIndex
                            .I32(2)   // usedCardsInCurrentTurn
                            .I32(-1)  // deathCardId: none
                            .I32(0)   // deathCardModifierVal
                            .I32(0)   // ownerId
                            .U8(3)    // cellI
                            .U8(0)    // cellJ
                            .I32(2)   // deck count
                            .I32(12)
                            .I32(11)
                            .I32(11)  // slot 0: card, ammo, improvement
                            .I32(2)
                            .I32(13)
                            .I32(0)   // slot 1: empty
                            .I32(12)  // slot 2: card, ammo, no improvement
                            .I32(0)
                            .I32(0)
                            .I32(1)  // status count
                            .I32(5)
                            .U8(0)
                            .I32(15)
                            .I32(-2)
                            .I32(3)
                            .I32(9)
                            .I32(2)
                            .I32(20)  // visibilityRange
                            .b;
    ServerUnit* unit = level->LoadUnit(Read(bytes));

    EXPECT_EQ(unit->questObjectId, 60);
    // The id is taken from the record: this level has created no unit before, yet the loaded one
    // is number 4.
    EXPECT_EQ(unit->id, 4);
    EXPECT_EQ(unit->unitLevel, 2);
    EXPECT_EQ(unit->team, 1);
    EXPECT_EQ(unit->deckId, -1);
    EXPECT_EQ(unit->defencePoints, 3);
    EXPECT_EQ(unit->direction, UnitDirection::Right);
    EXPECT_EQ(unit->health, 1);
    EXPECT_EQ(unit->aiBehavior, BrainTypes::BehaviorType::Defensive);
    EXPECT_EQ(unit->creepGroup, 17);
    EXPECT_EQ(unit->GetOverwatchState(), ServerUnit::OverwatchState::Used);
    EXPECT_EQ(unit->spawnerUnitIndex, 1);
    EXPECT_EQ(unit->GetUsedCardsInCurrentTurn(), 2);
    // A death card id of -1 means no card and loads as null. Other ids missing from the table are
    // errors, as the -3 in the damaged records shows.
    EXPECT_EQ(unit->deathCard, nullptr);
    EXPECT_EQ(unit->GetCell(), level->GetCell(3, 0));
    ASSERT_EQ(unit->GetDeck().size(), 2u);
    // With deckId -1 the cards still arrive, in the saved order 12, 11, so the deck comes from the
    // record's own list.
    EXPECT_EQ(unit->GetDeck()[0]->id, 12);
    EXPECT_EQ(unit->GetEquipment()[0].card->id, 11);
    EXPECT_EQ(unit->GetEquipment()[0].ammoCapacity, 2);
    EXPECT_EQ(unit->GetEquipment()[0].weaponImprovement->id, 13);
    EXPECT_FALSE(unit->GetEquipment()[1].HasCard());
    EXPECT_FALSE(unit->GetEquipment()[2].HasWeaponImprovement());
    ASSERT_EQ(unit->GetStatuses().size(), 1u);
    const Status& status = *unit->GetStatuses()[0];
    EXPECT_EQ(status.id, 5);
    EXPECT_EQ(status.type, Status::Type::UnitStartTurn);
    EXPECT_EQ(status.card->id, 15);
    EXPECT_EQ(status.power, -2);
    EXPECT_EQ(status.duration, 3);
    EXPECT_EQ(status.userId, 9);
    EXPECT_EQ(status.userTeam, 2);
    EXPECT_EQ(unit->visibilityRange, 20);
    // A unit saved dead is written back alive: the clamp is the record's rule, not a round trip.
    Bytes expected = bytes;
    // Offset 29 is the lowest byte of health, so changing it from 0 to 1 turns the whole value
    // into 1 while the three bytes above it stay zero.
    expected[29] = 1;  // health, after seven int32 and the direction
    EXPECT_EQ(Save(*unit), expected);
}

TEST_F(UnitSaveRecordTest, HealthComesBackBetweenOneAndTheMaximum) {
    // Both ends of the range are tried: 0 and -5 rise to 1, 7 and 10 pass unchanged, and 99 drops
    // to the unit's maximum of 10.
    for (const auto& [saved, loaded] :
         std::vector<std::pair<int, int>>{{0, 1}, {-5, 1}, {7, 7}, {10, 10}, {99, 10}}) {
        UnitSaveRecord record = level->CreateUnit(0, 7, 0, 1)->GetSaveRecord();
        record.health = saved;
        EXPECT_EQ(level->LoadUnit(record)->health, loaded) << "saved " << saved;
    }
}

TEST_F(UnitSaveRecordTest, AUnitOffTheMapIsSavedWhereItLastStoodAndSavingMovesNothing) {
    ServerUnit* unit = level->CreateUnit(0, 7, 0, 1);
    // A unit that never stood anywhere has no last cell to fall back on, so the record carries the
    // NO_POSITION marker and loading leaves the cell null.
    EXPECT_EQ(unit->GetSaveRecord().cellI, UnitSaveRecord::NO_POSITION);
    EXPECT_EQ(level->LoadUnit(unit->GetSaveRecord())->GetCell(), nullptr);

    unit->SetCell(level->GetCell(1, 1));
    // Leaving the map clears the current cell, but the unit still remembers (1, 1), and that is
    // what the record takes.
    unit->SetCell(nullptr);
    const UnitSaveRecord record = unit->GetSaveRecord();
    EXPECT_EQ(record.cellI, 1);
    EXPECT_EQ(record.cellJ, 1);
    EXPECT_EQ(unit->GetCell(), nullptr);
    // Saving must not put the unit back on the cell it reports, or a save in the middle of a
    // battle would block that cell.
    EXPECT_EQ(level->GetCell(1, 1)->GetOccupant(), nullptr);
}

TEST_F(UnitSaveRecordTest, DamagedRecordsFailWithTheirReason) {
    // A case damages the data at one of two stages: change edits the record before it is written,
    // patch edits the bytes afterwards. The deck count needs a patch because the record keeps a
    // vector. The altered unit has four deck cards, so bytes 69 to 72 read 4, 0, 0, 0. Setting the
    // last to 0xFF gives 0xFF000004, or -16777212; setting the third to 0x7F asks for 8323076
    // cards, far more than the bytes hold.
    struct Case {
        const char* name;
        // Left empty in the cases that patch bytes; an empty std::function tests as false, so the
        // loop skips it.
        std::function<void(UnitSaveRecord&)> change;
        std::function<void(Bytes&)> patch;
        // Compared in full, so rewording a message or changing its numbers in the loader breaks
        // the case.
        std::string message;
    };
    // Byte offsets: direction after seven int32, AI behaviour after two more, overwatch after one
    // more, the deck count after the nineteen fields and the cell.
    const Case cases[] = {
        {"direction", {}, [](Bytes& b) { b[28] = 7; }, "Saved game: unknown unit direction 7"},
        {"AI behaviour", {}, [](Bytes& b) { b[37] = 3; }, "Saved game: unknown AI behaviour 3"},
        {"overwatch", {}, [](Bytes& b) { b[42] = 9; }, "Saved game: unknown overwatch state 9"},
        {"negative deck",
         {},
         [](Bytes& b) { b[72] = 0xFF; },
         "Saved game: deck count is negative: -16777212"},
        {"deck beyond the bytes",
         {},
         [](Bytes& b) { b[71] = 0x7F; },
         "Unable to read beyond the end of the stream."},
        {"unit data",
         [](UnitSaveRecord& r) { r.dataId = 77; },
         {},
         "Saved game: unit 1 names unit data 77 that the units table lacks"},
        {"template",
         [](UnitSaveRecord& r) { r.dataId = 9; },
         {},
         "Saved game: unit 1 cannot be built: Requested card does not exits: 41"},
        {"action points",
         [](UnitSaveRecord& r) { r.actionPoints = -2147483646; },
         {},
         "Saved game: unit 1 has -2147483646 action points"},
        {"deck card",
         [](UnitSaveRecord& r) { r.deckCards.push_back(99); },
         {},
         "Saved game: unit 1 holds card 99 that the cards table lacks"},
        {"improvement",
         [](UnitSaveRecord& r) { r.slots[2].weaponImprovementId = 98; },
         {},
         "Saved game: unit 1 holds card 98 that the cards table lacks"},
        {"death card",
         [](UnitSaveRecord& r) { r.deathCardId = -3; },
         {},
         "Saved game: unit 1 holds card -3 that the cards table lacks"},
        {"status id",
         [](UnitSaveRecord& r) { r.statuses[0].id = 3; },
         {},
         "Saved game: unit 1 has status id 3 outside [0, 3)"},
        {"status twice",
         [](UnitSaveRecord& r) { r.statuses[0].id = 2; },
         {},
         "Saved game: unit 1 has status id 2 twice"},
        {"status without card",
         [](UnitSaveRecord& r) { r.statuses[1].cardId = 0; },
         {},
         "Saved game: unit 1 has status id 2 without a card"},
        {"cards used at the maximum",
         [](UnitSaveRecord& r) { r.usedCardsInCurrentTurn = 2147483647; },
         {},
         "Saved game: unit 1 has cards used this turn 2147483647 outside [0, 2147483647)"},
        {"cards used below 0",
         [](UnitSaveRecord& r) { r.usedCardsInCurrentTurn = -1; },
         {},
         "Saved game: unit 1 has cards used this turn -1 outside [0, 2147483647)"},
        {"next status id at the maximum",
         [](UnitSaveRecord& r) { r.statusIdCounter = 2147483647; },
         {},
         "Saved game: unit 1 has next status id 2147483647 outside [0, 2147483647)"},
        {"next status id below 0",
         [](UnitSaveRecord& r) { r.statusIdCounter = -4; },
         {},
         "Saved game: unit 1 has next status id -4 outside [0, 2147483647)"},
    };
    // Taken once and copied for each case, so one case's damage does not reach the next. The
    // numbers in the expected messages come from this record: unit id 1, status ids 1 and 2, next
    // status id 3. Hence status id 3 is just outside the range, and giving the first status id 2
    // creates a duplicate.
    const UnitSaveRecord veteran = Veteran()->GetSaveRecord();
    for (const Case& c : cases) {
        UnitSaveRecord record = veteran;
        if (c.change) {
            c.change(record);
        }
        BinaryWriter writer;
        record.Write(writer);
        Bytes bytes = writer.Take();
        if (c.patch) {
            c.patch(bytes);
        }
        auto fresh = MakeLevel(MAP);
        try {
            // Both stages sit inside the try because some damage stops the byte reader and some is
            // found only when the unit is built against the tables.
            fresh->LoadUnit(Read(bytes));
            ADD_FAILURE() << c.name << ": loaded";
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.name;
        }
    }
}

TEST_F(UnitSaveRecordTest, EveryCutRecordFailsToRead) {
    const Bytes saved = Save(*Veteran());
    // Runs from no bytes at all to one byte short. The full size is left out because a complete
    // record has nothing missing.
    for (std::size_t size = 0; size < saved.size(); ++size) {
        // Copies exactly the prefix, so the reader's end of stream falls at the cut rather than at
        // the end of the full record.
        const Bytes cut(saved.begin(), saved.begin() + static_cast<std::ptrdiff_t>(size));
        BinaryReader reader(cut);
        EXPECT_THROW(UnitSaveRecord::Read(reader, 5), EndOfStreamException) << size << " bytes";
    }
}

}  // namespace
}  // namespace BrasskeepServer
