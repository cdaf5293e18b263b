/*
 * Exercises the AbstractDB table template through a two-field record and a table over it: file
 * layout, lookup, duplicate ids, hooks and failures. Records go in as export rows through AddItem
 * or as file bytes through LoadTable, and come back out through Iterator, Get, GetAll or
 * SaveTable. The expected bytes are put together by hand rather than by the serializer, so a
 * layout change made equally in its writer and reader still shows up. The table is one instance
 * shared by the whole process, so the fixture clears it before and after each test.
 */
#include "foundation/gamedata/framework/abstract_db.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "foundation/serializer/field_table.h"
#include "foundation/serializer/serializer.h"
#include "tests/support/file_bytes.h"

namespace BrasskeepServer::GameData {
namespace {

// Stand-ins for a real record and table, with the names of the missions table.
class MissionData : public AbstractData {
    BK_SERIALIZABLE()

  public:
    std::int32_t level = 0;
    std::string title;
};

// The descriptor is returned by reference, so it and its field array are statics that outlive the
// call. The second string is the name that the missing-id and missing-column exceptions show.
const ClassInfo& MissionData::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(MissionData, level, {.code = 1, .name = "level"}),
        BK_FIELD(MissionData, title, {.code = 2, .name = "title"}),
    };
    static constexpr ClassInfo info = MakeClassInfo<MissionData, AbstractData>(
        "MissionData", "BrasskeepServer.GameData.MissionData", fields);
    return info;
}

// Keeps a side index by title, as real tables do.
class MissionsDB final : public AbstractDB<MissionsDB, MissionData> {
  public:
    // The registry is looked up by this name. The tests rely on it giving version 2 and the source
    // table missions_view.
    static constexpr std::string_view FILE_NAME = "MissionsDB";

    std::map<std::string, Record> byTitle;
    // Neither counter is ever reset, and the fixture's own Clear raises `cleared`, so a test must
    // compare against values taken at its start.
    int added = 0;
    int cleared = 0;

  protected:
    void ItemAdded(const Record& item) override {
        ++added;
        byTitle[item->title] = item;
    }
    void OnClear() override {
        ++cleared;
        byTitle.clear();
    }
};

// One mission record: own fields first, "id" last.
BrasskeepTest::FileBytes& AppendMission(BrasskeepTest::FileBytes& bytes, std::int32_t id, std::int32_t level,
                                        const std::string& title) {
    // The leading 3 counts the two own fields plus the inherited id. The byte after a field name
    // is 0 before an integer and 1 before a string.
    return bytes.I32(3).Str("level").U8(0).I32(level).Str("title").U8(1).Str(title).Str("id").U8(0).I32(id);
}

// A file of the missions table: version, empty table record, then the records.
struct Mission {
    std::int32_t id;
    std::int32_t level;
    std::string title;
};
std::vector<std::uint8_t> MissionsFile(std::int32_t version, const std::vector<Mission>& missions) {
    BrasskeepTest::FileBytes bytes;
    bytes.I32(version).I32(0).I32(static_cast<std::int32_t>(missions.size()));
    for (const Mission& m : missions) {
        AppendMission(bytes, m.id, m.level, m.title);
    }
    return bytes.b;
}

// The column names must match the field names in StaticClassInfo, plus the inherited id, because a
// row that lacks a field's column is refused.
ValuesMap Row(std::int32_t id, std::int32_t level, const std::string& title) {
    ValuesMap row;
    row.Set("id", id);
    row.Set("level", level);
    row.Set("title", title);
    return row;
}

std::vector<std::uint8_t> SaveTable() {
    BinaryWriter writer;
    MissionsDB::Instance().Save(writer);
    return writer.Take();
}

void LoadTable(const std::vector<std::uint8_t>& bytes) {
    BinaryReader reader(bytes);
    MissionsDB::Instance().Load(reader);
}

// Puts ids, titles and iteration order into one string, such as "20:Ash 4:Bog ", so a single
// comparison checks all three. The trailing space is part of the result.
std::string Titles() {
    std::string titles;
    for (const MissionData& m : MissionsDB::Iterator()) {
        titles += std::to_string(m.id) + ":" + m.title + " ";
    }
    return titles;
}

class AbstractDBTest : public ::testing::Test {
  protected:
    void SetUp() override { MissionsDB::Instance().Clear(); }
    void TearDown() override { MissionsDB::Instance().Clear(); }
};

TEST_F(AbstractDBTest, TheDataFileIsByteExactAndReloadsToTheSameRecordsInOrder) {
    MissionsDB& table = MissionsDB::Instance();
    table.AddItem(Row(20, 3, "Ash"));
    table.AddItem(Row(4, 1, "Bog"));
    const std::vector<std::uint8_t> file = SaveTable();
    // Id 20 was added before id 4 and is expected first, so the file follows the order of adding
    // and not the order of ids.
    EXPECT_EQ(file, MissionsFile(2, {{20, 3, "Ash"}, {4, 1, "Bog"}}));

    table.Clear();
    LoadTable(file);
    EXPECT_EQ(Titles(), "20:Ash 4:Bog ");
    EXPECT_EQ(MissionsDB::Get(4).level, 1);
    EXPECT_EQ(SaveTable(), file);
}

TEST_F(AbstractDBTest, AWrongVersionFailsWithTheTableNameAndReadsNothingMore) {
    try {
        // A well-formed record follows the wrong version. If the reader went on past the version,
        // the count checked below would be 1 instead of 0.
        LoadTable(MissionsFile(1, {{1, 1, "A"}}));
        FAIL() << "loaded a version 1 file";
    } catch (const DataVersionException& e) {
        EXPECT_STREQ(e.what(),
                     "BrasskeepServer.GameData.MissionsDB: data file has wrong version(1), expected: 2");
    }
    EXPECT_EQ(MissionsDB::Count(), 0);
}

TEST_F(AbstractDBTest, AMissingIdFailsWithTheRecordClassName) {
    // A file with a record count of 0 is valid and loads without an error, so the exception below
    // comes from the lookup alone.
    LoadTable(MissionsFile(2, {}));
    EXPECT_TRUE(MissionsDB::GetAll().empty());
    EXPECT_FALSE(MissionsDB::Contains(5));
    try {
        MissionsDB::Get(5);
        FAIL() << "found id 5 in an empty table";
    } catch (const RecordNotFoundException& e) {
        EXPECT_STREQ(e.what(), "BrasskeepServer.GameData.MissionData not found in DB with id=5");
    }
}

TEST_F(AbstractDBTest, ADuplicateIdKeepsTheLaterRecordAtTheFirstOnesPosition) {
    // Three records are read but two remain: the second record with id 1 replaces the first in its
    // slot, so iteration still starts with id 1 and Get returns level 9.
    LoadTable(MissionsFile(2, {{1, 1, "First"}, {2, 2, "Second"}, {1, 9, "Later"}}));
    EXPECT_EQ(Titles(), "1:Later 2:Second ");
    EXPECT_EQ(MissionsDB::Count(), 2);
    EXPECT_EQ(MissionsDB::Get(1).level, 9);

    // An export row follows the same rule as a loaded record: id 2 is replaced where it stands and
    // not appended.
    MissionsDB::Instance().AddItem(Row(2, 5, "Export"));
    EXPECT_EQ(Titles(), "1:Later 2:Export ");
}

TEST_F(AbstractDBTest, HooksSeeEveryRecordAndTheClear) {
    MissionsDB& table = MissionsDB::Instance();
    const int addedBefore = table.added;
    const int clearedBefore = table.cleared;
    LoadTable(MissionsFile(2, {{1, 1, "Ash"}, {2, 2, "Bog"}}));
    EXPECT_EQ(table.added - addedBefore, 2);
    ASSERT_EQ(table.byTitle.count("Bog"), 1u);
    // Compares addresses, not contents: the hook must receive the same object the table hands out,
    // so a side index never refers to a separate copy.
    EXPECT_EQ(table.byTitle["Bog"].get(), &MissionsDB::Get(2));

    // Has to be taken before Clear. It holds its own Record handles, so the records outlive their
    // removal from the table.
    const std::vector<MissionsDB::Record> snapshot = MissionsDB::GetAll();
    table.Clear();
    EXPECT_EQ(table.cleared - clearedBefore, 1);
    EXPECT_TRUE(table.byTitle.empty());
    // Readers holding records keep them across a reload.
    ASSERT_EQ(snapshot.size(), 2u);
    EXPECT_EQ(snapshot[1]->title, "Bog");
}

TEST_F(AbstractDBTest, BadRowsAndDamagedFilesFailAndKeepWhatCameBefore) {
    ValuesMap incomplete;
    incomplete.Set("id", std::int32_t{1});
    incomplete.Set("title", std::string("NoLevel"));
    try {
        MissionsDB::Instance().AddItem(incomplete);
        FAIL() << "a row without its level column was taken";
    } catch (const SerializationException& e) {
        EXPECT_STREQ(
            e.what(),
            "Serializer.SetData(): Not found value for: level, class: BrasskeepServer.GameData.MissionData");
    }
    // The exception comes before the record is stored, so a refused row leaves no half-filled
    // record behind.
    EXPECT_EQ(MissionsDB::Count(), 0);

    std::vector<std::uint8_t> file = MissionsFile(2, {{1, 1, "Ash"}, {2, 2, "Bog"}});
    // The file ends with the second record's four-byte id. Cutting three bytes leaves one of them,
    // so the first record is complete and stored while the second runs out of data.
    file.resize(file.size() - 3);
    EXPECT_THROW(LoadTable(file), EndOfStreamException);
    EXPECT_EQ(Titles(), "1:Ash ");
    // The version and the empty table record are valid here, so it is the count of -1 that is
    // refused, and as a format error rather than an end of stream.
    EXPECT_THROW(LoadTable(BrasskeepTest::FileBytes().I32(2).I32(0).I32(-1).b), FormatException);
}

TEST_F(AbstractDBTest, TheTableRecordAtTheHeadIsReadAndItsEntriesIgnored) {
    BrasskeepTest::FileBytes file;
    // The table record holds one entry, "note" with the string "x", and the last 1 is the record
    // count. The reader has to step over the entry exactly, or it would take the count from the
    // wrong place.
    file.I32(2).I32(1).Str("note").U8(1).Str("x").I32(1);
    LoadTable(AppendMission(file, 3, 3, "C").b);
    EXPECT_EQ(Titles(), "3:C ");
}

TEST_F(AbstractDBTest, NameVersionAndSourceTableComeFromTheRegistry) {
    const IDatabase& table = MissionsDB::Instance();
    EXPECT_EQ(table.GetFileName(), "MissionsDB");
    EXPECT_EQ(table.GetTableName(), "missions_view");
    EXPECT_EQ(MissionsDB::Instance().GetVersion(), 2);
    EXPECT_EQ(&MissionsDB::Instance(), &MissionsDB::Instance());
    // The generic tables can also be looked up without a table class. An unknown name gives null
    // instead of an exception.
    const GenericTableInfo* daily = FindGenericTable("DailyRewardsDB");
    ASSERT_NE(daily, nullptr);
    EXPECT_EQ(daily->sourceTable, "progressive_rewards");
    EXPECT_EQ(FindGenericTable("CardsDB"), nullptr);
}

}  // namespace
}  // namespace BrasskeepServer::GameData
