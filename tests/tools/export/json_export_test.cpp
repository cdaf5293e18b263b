/*
 * Takes JSON rows through ExportTable or ExportFile and reads the resulting bytes back with a
 * BinaryReader, so the values are compared after a full trip. GameParameters stands for a table
 * whose values are static fields, ColorsDB for one whose rows become records. Both keep their
 * state outside a single test. They are therefore reset or cleared before a load, to prove that
 * the values came from the bytes, and again afterwards, so that nothing reaches the next test. Bad
 * input is judged by the text of the ExportError.
 */
#include "tools/export/json_export.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "foundation/files/local_files.h"
#include "foundation/gamedata/framework/abstract_db.h"
#include "foundation/gamedata/framework/game_parameters.h"
#include "foundation/serializer/field_table.h"
#include "tests/support/scoped_data_dir.h"

namespace BrasskeepTools {
namespace {

// A generic table to export through, with the names of the colours table.
class ColorData : public BrasskeepServer::GameData::AbstractData {
    BK_SERIALIZABLE()

  public:
    std::string name;
    bool bright = false;
};

const BrasskeepServer::ClassInfo& ColorData::StaticClassInfo() {
    using namespace BrasskeepServer;
    // The .name strings are what a JSON row has to use as column names. The rows below also carry
    // an id, which is not a field of this type.
    static constexpr FieldInfo fields[] = {
        BK_FIELD(ColorData, name, {.code = 1, .name = "name"}),
        BK_FIELD(ColorData, bright, {.code = 2, .name = "bright"}),
    };
    // The full name given here appears in the error for a missing column, so the test of generic
    // rows depends on its exact spelling.
    static constexpr ClassInfo info = MakeClassInfo<ColorData, GameData::AbstractData>(
        "ColorData", "BrasskeepServer.GameData.ColorData", fields);
    return info;
}

class ColorsDB final : public BrasskeepServer::GameData::AbstractDB<ColorsDB, ColorData> {
  public:
    static constexpr std::string_view FILE_NAME = "ColorsDB";
};

using BrasskeepServer::BinaryReader;
using BrasskeepServer::FileValue;
using BrasskeepServer::GameData::GameParameters;
using nlohmann::json;

// Reads the authored file from the source tree, which gives the comparison a side the exporter has
// not touched. If the file cannot be opened, json::parse throws on the empty stream, so the test
// fails instead of going through zero rows.
json ReadDataFile(const std::string& name) {
    std::ifstream in(std::string(BRASSKEEP_SOURCE_DIR) + "/data/" + name);
    return json::parse(in);
}

class ExportTest : public ::testing::Test {
  protected:
    // Runs even when an ASSERT has left the test early, so loaded parameter values do not leak
    // into the next test. The ColorsDB tests clear their own table.
    void TearDown() override { GameParameters::ResetToDefaults(); }
};

TEST_F(ExportTest, ThePackagedGameParametersHoldTheValuesOfData) {
    const json rows = ReadDataFile("GameParameters.json");
    // A set counts distinct names, so a row listed twice cannot hide a missing one: rows a, a, b
    // give 2, not 3.
    std::set<std::string> keys;
    for (const json& row : rows) {
        keys.insert(row.at("name").get<std::string>());
    }
    EXPECT_EQ(keys.size(), GameParameters::PARAMETER_COUNT)
        << "data/GameParameters.json lists every parameter";

    // The build ran the exporter before the tests; the tests see its packaged folder.
    auto packaged = Utils::LoadBinary("Export/GameParameters");
    ASSERT_NE(packaged, nullptr);
    // Without the reset, values left by an earlier load could satisfy the comparison below.
    GameParameters::ResetToDefaults();
    BinaryReader reader(packaged->Remaining());
    GameParameters().Load(reader);
    // Bytes left over would mean that the writer and the reader disagree on the layout, even if
    // the values match.
    EXPECT_TRUE(reader.AtEnd());
    for (const json& row : rows) {
        // The entry found by name points at the live static value, so reading through it shows
        // what Load has just stored.
        const auto* field = GameParameters::FindField(row.at("name").get<std::string>());
        ASSERT_NE(field, nullptr) << row;
        EXPECT_EQ(*field->value, row.at("value").get<std::int32_t>()) << row;
    }
}

TEST_F(ExportTest, BadInputFailsNamingTheFileAndTheRow) {
    struct Case {
        const char* json;
        const char* message;
    };
    // Rows are counted from 1, so the bare 7 after one good object is row 2. A row with a name is
    // also identified by it. The value 3000000000 is a valid JSON number but lies above
    // 2147483647, the largest 32-bit integer.
    const Case cases[] = {
        {R"([{"name": "craft1_cost", "value": 1},)", "data/T.json: invalid JSON: "},
        {R"({"name": "craft1_cost", "value": 1})", "data/T.json: the file must hold an array of rows"},
        {R"([{"name": "craft1_cost", "value": 1}, 7])",
         "data/T.json: row 2: a row must be an object of columns, found 7"},
        {R"([{"name": "craft1_cost", "value": "many"}])",
         "data/T.json: row 1 (name \"craft1_cost\"): GameParameters: the row's \"value\" must be a 32-bit "
         "integer"},
        {R"([{"name": "craft1_cost", "value": 3000000000}])",
         "data/T.json: row 1 (name \"craft1_cost\"): column \"value\" value 3000000000 does not fit a 32-bit "
         "integer"},
        {R"([{"name": "craft1_cost", "value": [1, "x"]}])",
         "data/T.json: row 1 (name \"craft1_cost\"): column \"value\" must be an array of integers, found "
         "\"x\""},
        {R"([{"name": "craft1_cots", "value": 5}])",
         "data/T.json: row 1 (name \"craft1_cots\"): Not found field for parameter: craft1_cots"},
    };
    for (const Case& c : cases) {
        GameParameters table;
        try {
            ExportTable(table, c.json, "data/T.json");
            ADD_FAILURE() << "no error for " << c.json;
        } catch (const ExportError& e) {
            // rfind with start 0 can match at the beginning only, so 0 means the text starts with
            // the expected message. A prefix is enough because the invalid JSON case goes on with
            // the parser's own words.
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
        }
    }
}

TEST_F(ExportTest, RowsCarryEveryKindARecordFileHolds) {
    // The JSON kind decides the kind of the stored value: 1.5 becomes a float, and null becomes
    // the empty monostate.
    const auto row = RowFromJson(json::parse(R"({"id": 3, "title": "Dust", "on": true, "ids": [4, -5],
                                                 "scale": 1.5, "none": null, "empty": []})"));
    EXPECT_EQ(*row.Find("id"), FileValue(std::int32_t{3}));
    EXPECT_EQ(*row.Find("title"), FileValue(std::string("Dust")));
    EXPECT_EQ(*row.Find("on"), FileValue(true));
    EXPECT_EQ(*row.Find("ids"), FileValue(std::vector<std::int32_t>{4, -5}));
    EXPECT_EQ(*row.Find("scale"), FileValue(1.5f));
    EXPECT_EQ(*row.Find("none"), FileValue(std::monostate{}));
    // An empty array has no element to show its type, and is expected as an empty integer list.
    EXPECT_EQ(*row.Find("empty"), FileValue(std::vector<std::int32_t>{}));
    // An object inside a row is refused, so columns stay flat.
    EXPECT_THROW(RowFromJson(json::parse(R"({"nested": {"a": 1}})")), ExportError);
}

TEST_F(ExportTest, ExportFileWritesThePackagedFileAndRefusesUnknownTables) {
    BrasskeepTest::TempDir dir;
    dir.Put("in/GameParameters.json", R"([{"name": "hero_max_level", "value": 33}])");
    // The output takes the input's name without its extension: in/GameParameters.json becomes
    // out/Export/GameParameters.
    ExportFile(dir.Path() / "in/GameParameters.json", dir.Path() / "out/Export");
    const auto bytes = dir.Read("out/Export/GameParameters");
    ASSERT_TRUE(bytes.has_value());
    GameParameters::ResetToDefaults();
    BinaryReader reader(*bytes);
    GameParameters().Load(reader);
    EXPECT_EQ(GameParameters::heroMaxLevel, 33);
    // The input has no row for this parameter; 15 is what must stand after the reset and the load.
    EXPECT_EQ(GameParameters::unitBasicEfforts, 15);

    // An empty array is a well-formed list of rows, so the refusal has to come from the table
    // name. No output file may be left behind.
    dir.Put("in/NoSuchDB.json", "[]");
    EXPECT_THROW(ExportFile(dir.Path() / "in/NoSuchDB.json", dir.Path() / "out/Export"), ExportError);
    EXPECT_FALSE(dir.Read("out/Export/NoSuchDB").has_value());
}

TEST_F(ExportTest, GenericTableRowsBecomeItsDataFile) {
    ColorsDB& table = ColorsDB::Instance();
    // The extra "comment" column matches no field and is passed over without an error.
    const auto bytes = ExportTable(table, R"([{"id": 7, "name": "rust", "bright": false},
                                               {"id": 2, "name": "brass", "bright": true, "comment": "ignored"}])",
                                   "data/ColorsDB.json");
    // The same instance was handed to the exporter, so it is emptied to make the count of 2 below
    // come from the bytes.
    table.Clear();
    BinaryReader reader(bytes);
    table.Load(reader);
    EXPECT_TRUE(reader.AtEnd());
    ASSERT_EQ(ColorsDB::Count(), 2);
    // Records keep the order of the rows, so id 7 comes before id 2, while Get looks up by id.
    EXPECT_EQ(ColorsDB::GetAll()[0]->name, "rust");
    EXPECT_TRUE(ColorsDB::Get(2).bright);

    try {
        ExportTable(table, R"([{"id": 7, "name": "rust", "bright": false}, {"id": 8, "name": "tin"}])",
                    "data/ColorsDB.json");
        ADD_FAILURE() << "a row without its bright column was taken";
    } catch (const ExportError& e) {
        EXPECT_STREQ(e.what(),
                     "data/ColorsDB.json: row 2 (id 8): Serializer.SetData(): Not found value for: bright, "
                     "class: BrasskeepServer.GameData.ColorData");
    }
    table.Clear();
}

TEST_F(ExportTest, DefaultsFillTheColumnsARowLeavesOut) {
    ColorsDB& table = ColorsDB::Instance();
    // The object form puts shared defaults beside the rows. Row 1 has no bright and takes true,
    // row 2 has no name and takes "plain", and its own bright of false wins over the default.
    const auto bytes = ExportTable(table, R"({"defaults": {"bright": true, "name": "plain"},
                                              "rows": [{"id": 1, "name": "rust"}, {"id": 2, "bright": false}]})",
                                   "data/ColorsDB.json");
    table.Clear();
    BinaryReader reader(bytes);
    table.Load(reader);
    ASSERT_EQ(ColorsDB::Count(), 2);
    EXPECT_EQ(ColorsDB::Get(1).name, "rust");
    EXPECT_TRUE(ColorsDB::Get(1).bright);
    EXPECT_EQ(ColorsDB::Get(2).name, "plain");
    EXPECT_FALSE(ColorsDB::Get(2).bright);

    try {
        // The defaults are checked even when there is no row to use them.
        ExportTable(table, R"({"defaults": [1], "rows": []})", "data/ColorsDB.json");
        ADD_FAILURE() << "defaults that are no columns were taken";
    } catch (const ExportError& e) {
        EXPECT_STREQ(e.what(), "data/ColorsDB.json: the defaults must be an object of columns");
    }
    table.Clear();
}

}  // namespace
}  // namespace BrasskeepTools
