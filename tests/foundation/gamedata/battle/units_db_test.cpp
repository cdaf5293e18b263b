/*
 * Fills the units table through export rows, SetItems and the binary file, then reads it back
 * through static lookups. The records are shared by all UnitsDB objects: the helpers save and load
 * through temporaries, and the tests see the result with UnitsDB::Get and Count. A test that saves
 * therefore clears the table before loading, or the old records could pass for loaded ones.
 */
#include "foundation/gamedata/battle/units_db.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/foundation/gamedata/battle/battle_table_fixtures.h"
#include "tests/support/capture_log.h"

namespace BrasskeepServer::GameData {
namespace {

using namespace BattleTablesTest;

class UnitsDBTest : public EmptyBattleTables {};

// Every column of a units_view row; the band columns as given.
ValuesMap UnitRow(std::int32_t id, std::int32_t level, std::int32_t deck, std::int32_t difficulty) {
    // Columns the tests do not care about hold 1, so a change to one of them stands out; the
    // level, deck and difficulty together describe one band.
    ValuesMap row;
    row.Set("id", id);
    row.Set("name", std::string("scrap_brute"));
    for (const char* column : {"health", "move_points", "death_card", "defence_points", "visibility_range",
                               "player_unit_type", "equiped_card", "equiped_card2", "size",
                               "default_prefab_id", "efforts", "max_efforts", "aggressive_behavior_type"}) {
        row.Set(column, 1);
    }
    row.Set("unit_type", 13);
    row.Set("max_health_coeff1", 1.5f);
    row.Set("max_health_coeff2", 2);  // a whole number is taken as a float
    row.Set("unit_level", level);
    row.Set("deck_id", deck);
    row.Set("ai_difficulty", difficulty);
    return row;
}

std::vector<std::uint8_t> SavedUnits() {
    BinaryWriter writer;
    UnitsDB().Save(writer);
    return writer.Take();
}

void LoadUnits(const std::vector<std::uint8_t>& bytes) {
    BinaryReader reader(bytes);
    UnitsDB().Load(reader);
}

TEST_F(UnitsDBTest, ExportRowsAddOneLevelBandEachUnlessAllZero) {
    UnitsDB table;
    table.AddItem(UnitRow(10, 1, 5, 50));
    ValuesMap second = UnitRow(10, 5, 6, 80);
    second.Set("health", 999);  // a later row of a template only adds its band
    table.AddItem(second);
    // A row with level, deck and difficulty all 0 adds no band; otherwise the three lists checked
    // below would each end in a 0.
    table.AddItem(UnitRow(10, 0, 0, 0));

    const UnitsDB::Record unit = UnitsDB::Get(10);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->levels, (std::vector<std::int32_t>{1, 5}));
    EXPECT_EQ(unit->decks, (std::vector<std::int32_t>{5, 6}));
    EXPECT_EQ(unit->aiDifficulties, (std::vector<std::int32_t>{50, 80}));
    EXPECT_EQ(unit->health, 1);
    EXPECT_EQ(unit->type, UnitType::TurretAI);
    EXPECT_FLOAT_EQ(unit->maxHealthCoeff2, 2.0f);

    // A level takes the band with the greatest starting level not above it. With bands at 1 and 5,
    // level 0 has none, 4 falls in the first, 5 starts the second, and 40 stays in the last.
    EXPECT_FALSE(unit->GetLevelBand(0).has_value());
    EXPECT_EQ(unit->GetLevelBand(4)->deckId, 5);
    EXPECT_EQ(unit->GetLevelBand(5)->deckId, 6);
    EXPECT_EQ(unit->GetLevelBand(40)->aiDifficulty, 80);

    // With an id and no other column the row is refused, not filled with defaults.
    ValuesMap missing;
    missing.Set("id", 11);
    EXPECT_THROW(table.AddItem(missing), std::invalid_argument);
}

TEST_F(UnitsDBTest, FileRoundTripKeepsEveryField) {
    UnitData unit;
    unit.id = 7;
    unit.name = "boiler_colossus";
    unit.type = UnitType::Unit;
    unit.health = 90;
    unit.movePoints = 2;
    unit.deathCard = 28;
    unit.defencePoints = 2;
    unit.visibilityRange = 70;
    unit.playerUnitType = AccountTypes::PlayerUnits::None;
    unit.equipedCard = 5;
    unit.equipedCard2 = 6;
    unit.size = 2;
    unit.defaultPrefabId = 303;
    unit.maxHealthCoeff1 = 1.5f;
    unit.maxHealthCoeff2 = 0.1f;
    unit.baseEfforts = 12;
    unit.maxEfforts = 14;
    unit.levels = {1, 5};
    unit.decks = {301, 302};
    unit.aiDifficulties = {50, 80};
    // A unit without bands, so that empty arrays go through the file too.
    UnitData bare;
    bare.id = 8;
    UnitsDB::SetItems({unit, bare});
    const std::vector<std::uint8_t> bytes = SavedUnits();

    UnitsDB().Clear();
    LoadUnits(bytes);
    const UnitsDB::Record read = UnitsDB::Get(7);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->name, unit.name);
    EXPECT_EQ(read->deathCard, 28);
    EXPECT_EQ(read->playerUnitType, AccountTypes::PlayerUnits::None);
    EXPECT_EQ(read->equipedCard2, 6);
    EXPECT_EQ(read->maxHealthCoeff1, 1.5f);
    // Compared exactly, not with a float tolerance: 0.1f has no exact binary form, so a detour
    // through text or rounding could show here.
    EXPECT_EQ(read->maxHealthCoeff2, 0.1f);
    EXPECT_EQ(read->levels, unit.levels);
    EXPECT_EQ(read->decks, unit.decks);
    EXPECT_EQ(read->aiDifficulties, unit.aiDifficulties);
    EXPECT_EQ(read->maxEfforts, 14);
    EXPECT_TRUE(UnitsDB::Get(8)->decks.empty());
    // Saving what was loaded must give the same bytes, which also covers fields not compared
    // above, such as movePoints and size.
    EXPECT_EQ(SavedUnits(), bytes);
}

TEST_F(UnitsDBTest, WrongVersionByteLogsAndLeavesTheTableEmpty) {
    UnitData unit;
    unit.id = 1;
    UnitsDB::SetItems({unit});
    std::vector<std::uint8_t> bytes = SavedUnits();
    UnitsDB().Clear();
    // The first byte is the version. The rest of the file stays valid, so the version alone causes
    // the refusal, which is logged and not thrown.
    bytes[0] = 4;
    BrasskeepTest::CaptureLog log;
    LoadUnits(bytes);
    EXPECT_EQ(log.Errors(), std::vector<std::string>{"Units data has wrong version: 4, expected: 3"});
    EXPECT_EQ(UnitsDB::Count(), 0);
}

TEST_F(UnitsDBTest, AMissingTemplateIsLoggedAndNone) {
    BrasskeepTest::CaptureLog log;
    EXPECT_EQ(UnitsDB::Get(42), nullptr);
    EXPECT_EQ(log.Errors(), std::vector<std::string>{"Requested unit data not found: 42"});
}

TEST_F(UnitsDBTest, DamagedFilesAndUnwritableTemplatesFailClearly) {
    UnitData unit;
    unit.id = 1;
    unit.levels = {1};
    unit.decks = {2};
    unit.aiDifficulties = {3};
    UnitsDB::SetItems({unit});
    std::vector<std::uint8_t> bytes = SavedUnits();
    UnitsDB().Clear();

    // The band count follows id, type, five ints, the empty name and four ints.
    const std::size_t bandCount = 5 + 4 + 1 + 20 + 1 + 16;
    ASSERT_EQ(bytes[bandCount], 1);
    std::vector<std::uint8_t> hugeBands = bytes;
    // This is the highest byte of the little-endian count, so 1 becomes 0x10000001, far more bands
    // than the file has bytes for.
    hugeBands[bandCount + 3] = 0x10;
    EXPECT_THROW(LoadUnits(hugeBands), EndOfStreamException);
    std::vector<std::uint8_t> truncated(bytes.begin(), bytes.end() - 2);
    EXPECT_THROW(LoadUnits(truncated), EndOfStreamException);
    // Neither failed load leaves a partly read unit behind.
    EXPECT_EQ(UnitsDB::Count(), 0);

    // Band arrays of different lengths would not read back; nothing is written.
    UnitData uneven = unit;
    uneven.id = 2;
    uneven.aiDifficulties.clear();
    // The valid unit comes first, yet the writer stays empty below: the lengths of all units are
    // checked before the first byte goes out.
    UnitsDB::SetItems({unit, uneven});
    BinaryWriter writer;
    EXPECT_THROW(UnitsDB().Save(writer), std::invalid_argument);
    EXPECT_EQ(writer.Size(), 0u);
}

}  // namespace
}  // namespace BrasskeepServer::GameData
