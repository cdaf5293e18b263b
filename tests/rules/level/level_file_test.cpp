/*
 * Checks the binary level format: writing, reading and validating a LevelFile, and what LevelData
 * builds from it. Each test starts from SmallFile, either as a record or as bytes, and many damage
 * one place and expect a particular error. SmallFile holds odd but valid details on purpose, such
 * as a repeated link and references to a grid position without a cell, and the expected values
 * rest on them. Some tests also edit bytes at fixed offsets, so a change of the layout or of
 * SmallFile has to be followed through the tests.
 */
#include "rules/level/level_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/gamedata/battle/units_db.h"
#include "rules/level/level_data.h"
#include "tests/rules/support/rules_fixtures.h"
#include "tests/support/capture_log.h"

namespace BrasskeepServer {
namespace {

using BrasskeepTest::MakeUnitData;

// A 3 x 2 grid, five cells (none at (2, 1)), a spawner, two units and two zones.
LevelFile SmallFile() {
    LevelFile file;
    file.cellNumI = 3;
    file.cellNumJ = 2;
    // The fields are i, j, busy, cover and jump-over. Busy is set only on (1, 0) and jump-over
    // only on (2, 0), so mixed-up flags would show.
    file.cells = {{0, 0, false, CoverType::None, false},
                  {1, 0, true, CoverType::Low, false},
                  {2, 0, false, CoverType::Full, true},
                  {0, 1, false, CoverType::High, false},
                  {1, 1, false, CoverType::None, false}};
    // The third link ends at (2, 1), which is inside the grid but has no cell, and the fourth
    // repeats the first. Both are valid, and their effect on the neighbours is checked after
    // reading.
    file.links = {{0, 0, 1, 0}, {0, 0, 0, 1}, {1, 1, 2, 1}, {0, 0, 1, 0}};
    LevelFile::Spawner spawner;
    spawner.questObjectId = 40;
    spawner.team = 1;
    spawner.unitsQuestObjectId = 41;
    spawner.spawnUnitsCount = 2;
    spawner.spawnOnStart = true;
    spawner.aiBehavior = BrainTypes::BehaviorType::Defensive;
    // The second position has no cell either; it tests that cells and directions stay in step.
    spawner.cells = {{0, 1, UnitDirection::Left}, {2, 1, UnitDirection::Down}};
    spawner.units = {7, 8};
    spawner.unitsLevel = {0, 3};
    spawner.unitsWeight = {5, 5};
    file.spawners = {spawner};
    // After the quest object id come i, j, team, direction, template, creep group and behaviour:
    // the first unit stands at (0, 0) in team 1 with template 7 and group 12.
    file.units = {{50, 0, 0, 1, UnitDirection::Right, 7, 12, BrainTypes::BehaviorType::Agressive},
                  {51, 1, 1, 2, UnitDirection::Down, 8, 0, BrainTypes::BehaviorType::Standing}};
    // Zone 60 names (2, 1) too, which makes the level log an error when it is built.
    file.zones = {{60, false, {{0, 0}, {2, 1}}}, {61, true, {{1, 1}}}};
    return file;
}

// Write refuses an invalid record before it puts out a byte, so tests that need bad bytes take
// good ones from here and edit them.
std::vector<std::uint8_t> Bytes(const LevelFile& file) {
    BinaryWriter writer;
    file.Write(writer);
    return writer.Take();
}

class LevelFileTest : public BrasskeepTest::RulesTables {
  protected:
    void SetUp() override {
        RulesTables::SetUp();
        // The templates that SmallFile's units and spawner name; without them Init would refuse
        // the file for a reason the tests do not mean.
        GameData::UnitsDB::SetItems({MakeUnitData(7), MakeUnitData(8)});
    }
};

TEST_F(LevelFileTest, WrongVersionFailsWithTheReexportMessage) {
    // One below and one above the expected 10: a newer version is refused just like an older one.
    for (const std::uint8_t version : {std::uint8_t{9}, std::uint8_t{11}}) {
        std::vector<std::uint8_t> bytes = Bytes(SmallFile());
        bytes[0] = version;
        LevelData level;
        BinaryReader reader(bytes);
        try {
            level.Init(reader, false);
            FAIL() << "version " << int{version} << " was accepted";
        } catch (const LevelFileException& e) {
            EXPECT_EQ(std::string(e.what()),
                      "You need to reexport level. Binary level data has wrong version: " +
                          std::to_string(version) + ". Expected: 10");
        }
        // The version is the first byte, and nothing after it is read once it is found wrong.
        EXPECT_EQ(reader.Position(), 1u);
        EXPECT_FALSE(level.map.IsBuilt());
        EXPECT_TRUE(level.GetUnits().empty());
    }
}

TEST_F(LevelFileTest, ReadBuildsCellsLinksSpawnersUnitsAndZones) {
    const std::vector<std::uint8_t> bytes = Bytes(SmallFile());
    LevelData level(true);
    BinaryReader reader(bytes);
    level.Init(reader, false);
    // Nothing may be left over; a field read too short would leave bytes behind.
    EXPECT_TRUE(reader.AtEnd());

    const CellData* origin = level.GetCell(0, 0);
    ASSERT_NE(origin, nullptr);
    // Link order kept, a repeated link listed twice.
    EXPECT_EQ(BrasskeepTest::Positions(origin->neighbours),
              (std::vector<std::string>{"(1 , 0)", "(0 , 1)", "(1 , 0)"}));
    // A link end without a cell is an empty entry; a cell named by no link has none.
    EXPECT_EQ(BrasskeepTest::Positions(level.GetCell(1, 1)->neighbours), (std::vector<std::string>{"null"}));
    EXPECT_TRUE(level.GetCell(2, 0)->neighbours.empty());
    EXPECT_TRUE(level.GetCell(1, 0)->IsBusy());
    EXPECT_EQ(level.GetCell(2, 0)->GetCoverType(), CoverType::Full);
    EXPECT_TRUE(level.GetCell(2, 0)->CanJumpOver());

    ASSERT_EQ(level.GetSpawners().size(), 1u);
    const SpawnerData& spawner = level.GetSpawners()[0];
    // The spawner's id is its place in the list; the 40 from the file goes into questObjectId.
    EXPECT_EQ(spawner.id, 0);
    EXPECT_EQ(spawner.questObjectId, 40);
    EXPECT_EQ(spawner.unitsQuestObjectId, 41);
    EXPECT_EQ(spawner.aiBehavior, BrainTypes::BehaviorType::Defensive);
    // The missing cell stays as a null entry, so index 1 here still belongs to index 1 of the
    // directions. Code that walks the spawn cells has to expect null.
    EXPECT_EQ(BrasskeepTest::Positions(spawner.cells), (std::vector<std::string>{"(0 , 1)", "null"}));
    EXPECT_EQ(spawner.directions, (std::vector<UnitDirection>{UnitDirection::Left, UnitDirection::Down}));
    EXPECT_EQ(spawner.unitsLevel, (std::vector<std::int32_t>{0, 3}));

    ASSERT_EQ(level.GetUnits().size(), 2u);
    const ServerUnit* first = level.GetUnits()[0];
    // Ids follow the order of the records, and the file's own number 50 is kept apart as the quest
    // object id.
    EXPECT_EQ(first->id, 1);
    EXPECT_EQ(first->questObjectId, 50);
    EXPECT_EQ(first->team, 1);
    EXPECT_EQ(first->creepGroup, 12);
    EXPECT_EQ(first->aiBehavior, BrainTypes::BehaviorType::Agressive);
    EXPECT_EQ(first->direction, UnitDirection::Right);
    EXPECT_EQ(first->GetCell(), origin);
    EXPECT_EQ(level.GetUnits()[1]->id, 2);

    ASSERT_EQ(level.GetTriggerZones().size(), 2u);
    // A zone drops a position without a cell, where a spawner keeps a null entry for it.
    EXPECT_EQ(BrasskeepTest::Positions(level.GetTriggerZones()[0].cells),
              (std::vector<std::string>{"(0 , 0)"}));
    EXPECT_TRUE(level.GetTriggerZones()[1].reactOnLastStep);
}

TEST_F(LevelFileTest, ZoneCellWithoutMapCellIsLoggedAndSkipped) {
    BrasskeepTest::CaptureLog log;
    const std::vector<std::uint8_t> bytes = Bytes(SmallFile());
    LevelData level;
    BinaryReader reader(bytes);
    level.Init(reader, false);
    // A link, a spawn cell and a zone all name (2, 1), but the zone's is the only one logged as an
    // error.
    EXPECT_EQ(log.Errors(),
              (std::vector<std::string>{
                  "Trigger zone (questObjectId: 60) cell not in map (null). Cell coords: (2, 1)."}));
}

TEST_F(LevelFileTest, SavedGameReadConsumesUnitRecordsAndCreatesNone) {
    const std::vector<std::uint8_t> bytes = Bytes(SmallFile());
    LevelData level;
    BinaryReader reader(bytes);
    level.Init(reader, true);
    // Reaching the end and finding both zones with their ids shows that the unit records were read
    // past, although no unit was made from them.
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_TRUE(level.GetUnits().empty());
    ASSERT_EQ(level.GetTriggerZones().size(), 2u);
    EXPECT_EQ(level.GetTriggerZones()[0].questObjectId, 60);
    EXPECT_EQ(level.GetTriggerZones()[1].questObjectId, 61);
    // No id was spent on the skipped units.
    EXPECT_EQ(level.CreateUnit(0, 7, 0, 1)->id, 1);
}

TEST_F(LevelFileTest, EveryTruncationFailsCleanlyAndCreatesNothing) {
    const std::vector<std::uint8_t> bytes = Bytes(SmallFile());
    // Runs through each length short of the full one, the empty file included.
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
        LevelData level;
        BinaryReader reader(cut);
        // Even with just the last byte missing, when nearly everything has been read, no unit and
        // no map may exist. The level must therefore take nothing before the whole file is in.
        EXPECT_THROW(level.Init(reader, false), EndOfStreamException) << size;
        EXPECT_TRUE(level.GetUnits().empty()) << size;
        EXPECT_FALSE(level.map.IsBuilt()) << size;
    }
}

TEST_F(LevelFileTest, PositionsOutsideTheGridAndBadValuesAreRefused) {
    struct Case {
        const char* name;
        // A plain function pointer is enough, as the lambdas below capture nothing.
        void (*damage)(LevelFile&);
        const char* message;
    };
    // Positions run from 0 to the size minus one, so 3 is the first bad i in a grid 3 wide and 2
    // the first bad j in one 2 high. A height of 0 is not refused as such: the message is about
    // the first cell, which no longer fits.
    const Case cases[] = {
        {"cell", [](LevelFile& f) { f.cells[0].i = 3; }, "Level file: cell (3, 0) is outside the 3 x 2 grid"},
        {"link", [](LevelFile& f) { f.links[0].j2 = 2; },
         "Level file: link end (1, 2) is outside the 3 x 2 grid"},
        {"spawn cell", [](LevelFile& f) { f.spawners[0].cells[0].i = 200; },
         "Level file: spawn cell (200, 1) is outside the 3 x 2 grid"},
        {"unit", [](LevelFile& f) { f.units[1].j = 9; }, "Level file: unit (1, 9) is outside the 3 x 2 grid"},
        {"unbuilt grid", [](LevelFile& f) { f.cellNumJ = 0; },
         "Level file: cell (0, 0) is outside the 3 x 0 grid"},
        {"huge grid", [](LevelFile& f) { f.cellNumI = 100000; },
         "Level file: grid 100000 x 2 is larger than 256 x 256"},
        {"negative grid",
         [](LevelFile& f) {
             // Both sizes are negative, so their product is a positive 21; a check of the product
             // alone would let this grid through.
             f.cellNumI = -7;
             f.cellNumJ = -3;
         },
         "Level file: grid -7 x -3 has a negative size"},
    };
    for (const Case& c : cases) {
        LevelFile file = SmallFile();
        c.damage(file);
        BinaryWriter writer;
        EXPECT_THROW(file.Write(writer), LevelFileException) << c.name;
        // Validation comes before the first byte, so a refused record leaves no partial output in
        // the writer.
        EXPECT_EQ(writer.Size(), 0u) << c.name;
        try {
            // Called directly to compare the text; the check above asks only for the type of the
            // exception.
            file.Validate();
            FAIL() << c.name << " validated";
        } catch (const LevelFileException& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.name;
        }
    }
}

TEST_F(LevelFileTest, ReaderRefusesUnknownEnumerationBytesAndCountsBeyondTheFile) {
    std::vector<std::uint8_t> bytes = Bytes(SmallFile());
    // The first cell record starts after the 21-byte head; its cover type is its fourth byte.
    std::vector<std::uint8_t> badCover = bytes;
    // Full cover is written as 3, so 4 is the next value up and names no cover type.
    badCover[21 + 3] = 4;
    BinaryReader coverReader(badCover);
    EXPECT_THROW(LevelFile::Read(coverReader), LevelFileException);

    std::vector<std::uint8_t> hugeCount = bytes;
    // The last four bytes of the head hold the number of cells. Low byte first, they now give
    // 0x0FFFFFFF, or 268435455: positive, but far more records than the file has bytes for. The
    // reader has to answer with the end of the stream.
    hugeCount[17] = 0xFF;
    hugeCount[18] = 0xFF;
    hugeCount[19] = 0xFF;
    hugeCount[20] = 0x0F;
    BinaryReader countReader(hugeCount);
    EXPECT_THROW(LevelFile::Read(countReader), EndOfStreamException);

    std::vector<std::uint8_t> negativeGrid = bytes;
    for (std::size_t k = 9; k < 13; ++k) {
        negativeGrid[k] = 0xFF;  // the grid's width, -1
    }
    BinaryReader negativeReader(negativeGrid);
    EXPECT_THROW(LevelFile::Read(negativeReader), LevelFileException);

    std::vector<std::uint8_t> outside = bytes;
    // The value fits its byte but not the grid, so reading has to check positions just as writing
    // does.
    outside[21] = 7;  // the first cell's i in a grid 3 wide
    BinaryReader outsideReader(outside);
    EXPECT_THROW(LevelFile::Read(outsideReader), LevelFileException);
}

// The records are compared through their bytes: writing the read record again has to give the same
// sequence, which covers the fields that Write puts out and their order.
TEST_F(LevelFileTest, WriteThenReadGivesTheSameRecord) {
    const std::vector<std::uint8_t> bytes = Bytes(SmallFile());
    BinaryReader reader(bytes);
    const LevelFile read = LevelFile::Read(reader);
    EXPECT_EQ(Bytes(read), bytes);
}

}  // namespace
}  // namespace BrasskeepServer
