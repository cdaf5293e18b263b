/*
 * Checks how RowReader fills a record from an export row when the record's transfer function
 * describes flags, a conditional section and a counted list. FromRow runs that function over a
 * row, and Error turns the exception for a missing column into text. The test adds columns to one
 * row step by step, so each result depends on what the steps before it have set.
 */
#include "foundation/gamedata/framework/row_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace BrasskeepServer::GameData {
namespace {

// A record whose file keeps `bonus` behind a flag that the export row derives from `kind`.
struct Sample {
    std::int32_t id = 0;
    std::vector<bool> flags;
    bool hasBonus = false;
    std::int32_t kind = 0;
    std::optional<std::int32_t> bonus;
    std::int32_t band = 0;  // a list in the file; rows hold none
};

template <class IO>
void Transfer(IO& io, IoRecord<IO, Sample>& s) {
    io.Value(s.id, {"id"});
    // The braces stand for the index, giving flag0_on, flag1_on and so on. Reading stops at the
    // first index without a column.
    io.Flags(s.flags, {"flag{}_on"});
    io.Section(
        s.hasBonus,
        [&s](auto& sectionIo) {
            // Read even when the section is absent, because the rule below decides from `kind`
            // whether the section is there.
            sectionIo.Value(s.kind, {.key = "kind", .everyRow = true});
            sectionIo.Emplaced(s.bonus, [](auto& bonusIo, auto& bonus) { bonusIo.Value(bonus, {"bonus"}); });
        },
        [&s] { return s.kind != 0; });
    // For a row the loop body doesn't run: the test's rows have no "band" column, and reading it
    // would throw as it does for other missing columns.
    const std::size_t bands = io.Count(1, {}, 4);
    for (std::size_t i = 0; i < bands; ++i) {
        io.Value(s.band, {"band"});
    }
}

Sample FromRow(const ValuesMap& row) {
    RowReader io(row);
    Sample sample;
    Transfer(io, sample);
    return sample;
}

// Returns an empty string when the row is accepted. Exceptions other than invalid_argument pass
// through and fail the test.
std::string Error(const ValuesMap& row) {
    try {
        FromRow(row);
    } catch (const std::invalid_argument& e) {
        return e.what();
    }
    return "";
}

TEST(RowReader, AnEveryRowColumnIsReadAlwaysAndTheSectionOnlyWhenItsRuleHolds) {
    ValuesMap row;
    row.Set("id", 4);
    row.Set("flag0_on", true);
    row.Set("flag1_on", false);
    row.Set("flag3_on", true);  // after a gap: not read
    EXPECT_EQ(Error(row), "missing column \"kind\"");

    row.Set("kind", 0);
    // With kind 0 the rule is false, so the missing bonus column is no error and `bonus` stays
    // empty. With kind 2 below, the same gap is reported.
    const Sample plain = FromRow(row);
    EXPECT_EQ(plain.flags, (std::vector<bool>{true, false}));
    EXPECT_FALSE(plain.hasBonus);
    EXPECT_FALSE(plain.bonus.has_value());
    EXPECT_EQ(plain.band, 0);

    row.Set("kind", 2);
    EXPECT_EQ(Error(row), "missing column \"bonus\"");
    row.Set("bonus", 9);
    const Sample bonus = FromRow(row);
    EXPECT_TRUE(bonus.hasBonus);
    EXPECT_EQ(bonus.bonus, 9);
}

}  // namespace
}  // namespace BrasskeepServer::GameData
