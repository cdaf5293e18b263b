// The sound table reader: ids to paths and lengths in a map; every bad form refused naming its line.

#include "presentation/sound/sound_table.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/error_of.h"

namespace BrasskeepClient {
namespace {

// Feeds literal XML strings to SoundTable::Parse and checks both outcomes: a table that can be
// searched by id, or an error whose text names a line. The good document is parsed once, then read
// through entries() and Find, which answers an unknown id with null. The bad documents are rows of
// BadTable, run as separate parameterized tests that compare the full message, so a change of
// wording or of line counting fails the rows it touches.
TEST(SoundTableTest, EveryIdReadsItsPathAndLength) {
    const SoundTable table = SoundTable::Parse(
        "<?xml version=\"1.0\"?>\n<sound>\n  <step_stone_01 path=\"Sounds/Steps/step_stone_01\" "
        "length=\"0.35\"/>\n"
        "  <music.battle-1 path=\"Music/a &amp; b\" length=\"60\" "
        "note=\"ignored\"><x/></music.battle-1>\n</sound>\n");
    // Two entries, not three: the <x/> nested inside music.battle-1 is not taken as a sound, and
    // its extra note attribute does not stop the parse.
    ASSERT_EQ(table.entries().size(), 2u);
    // An assertion rather than an expectation, because the next lines dereference the result.
    ASSERT_NE(table.Find("step_stone_01"), nullptr);
    EXPECT_EQ(table.Find("step_stone_01")->path, "Sounds/Steps/step_stone_01");
    EXPECT_FLOAT_EQ(table.Find("step_stone_01")->length, 0.35f);
    // The predefined &amp; is decoded to a plain ampersand, unlike the named entities in the bad
    // rows, which are refused.
    EXPECT_EQ(table.Find("music.battle-1")->path, "Music/a & b");
    EXPECT_EQ(table.Find("x"), nullptr);
    EXPECT_EQ(table.Find(""), nullptr);
}

// One refused document. The what field becomes the test name, so it must be unique and hold just
// letters, digits and underscores.
struct BadTable {
    const char* what;
    const char* text;
    const char* error;
};

class SoundTableBadForms : public ::testing::TestWithParam<BadTable> {};

TEST_P(SoundTableBadForms, AreRefusedNamingTheLine) {
    EXPECT_EQ(BrasskeepTest::ErrorOf([] { SoundTable::Parse(GetParam().text); }), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SoundTableBadForms,
    ::testing::Values(
        BadTable{"dtd", "<?xml version=\"1.0\"?>\n<!DOCTYPE sound>\n<sound/>",
                 "Sound table, line 2: XML with a document type declaration is refused: no DTD, no entities"},
        BadTable{
            "entity_declaration",
            "<!DOCTYPE sound [\n<!ENTITY boom \"x\">\n]>\n<sound><a path=\"&boom;\" length=\"1\"/></sound>",
            "Sound table, line 4: the entity reference '&boom' is refused"},
        BadTable{"external_entity", "<sound>\n<a path=\"&xxe;\" length=\"1\"/></sound>",
                 "Sound table, line 2: the entity reference '&xxe' is refused"},
        BadTable{"duplicate_id",
                 "<sound>\n<a path=\"A\" length=\"1\"/>\n\n<a path=\"B\" length=\"1\"/>\n</sound>",
                 "Sound table, line 4: the id 'a' is already given on line 2"},
        BadTable{"missing_path", "<sound>\n<a path=\"A\" length=\"1\"/>\n<b length=\"1\"/></sound>",
                 "Sound table, line 3: the id 'b' has no path"},
        BadTable{"empty_path", "<sound><b path=\"\" length=\"1\"/></sound>",
                 "Sound table, line 1: the id 'b' has no path"},
        BadTable{"missing_length", "<sound>\n<b path=\"B\"/></sound>",
                 "Sound table, line 2: the id 'b' has no length of zero or more seconds"},
        BadTable{"bad_length", "<sound>\n<b path=\"B\" length=\"-1\"/></sound>",
                 "Sound table, line 2: the id 'b' has no length of zero or more seconds"},
        BadTable{"nan_length", "<sound>\n<b path=\"B\" length=\"nan\"/></sound>",
                 "Sound table, line 2: the id 'b' has no length of zero or more seconds"},
        BadTable{"name_no_id", "<sound>\n<x:b path=\"B\" length=\"1\"/></sound>",
                 "Sound table, line 2: 'x:b' is no sound id"},
        BadTable{"wrong_root", "\n<sounds/>",
                 "Sound table, line 2: the root element is <sounds>, not <sound>"},
        BadTable{"not_well_formed", "<sound>\n<a path=\"A\" length=\"1\">\n</sound>",
                 "Sound table, line 3: Not well-formed XML at byte 34: Start-end tags mismatch"},
        BadTable{"empty", "",
                 "Sound table, line 1: Not well-formed XML at byte 0: No document element found"}),
    [](const ::testing::TestParamInfo<BadTable>& param) { return std::string(param.param.what); });

}  // namespace
}  // namespace BrasskeepClient
