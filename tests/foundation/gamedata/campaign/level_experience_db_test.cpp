/*
 * Checks that a level is matched to the record with the greatest level not above it, with 1 as the
 * answer when there is none. The lookup works on a sorted list made from the records, which Clear
 * must drop along with them.
 */
#include "foundation/gamedata/campaign/level_experience_db.h"

#include <gtest/gtest.h>

#include "tests/support/table_records.h"

namespace BrasskeepServer::GameData {
namespace {

void AddLevel(std::int32_t id, std::int32_t level, std::int32_t experience) {
    LevelExperienceData d;
    d.id = id;
    d.level = level;
    d.experience = experience;
    BrasskeepTest::AddRecord<LevelExperienceDB>(d);
}

TEST(LevelExperienceDBTest, TheRecordWithTheGreatestLevelNotAboveTheGivenOneCounts) {
    BrasskeepTest::ScopedTables<LevelExperienceDB> tables;
    EXPECT_EQ(LevelExperienceDB::GetExperienceToLevelUp(3), 1) << "empty table";
    // The lookup above ran on an empty table, and a list kept from it would hide the records added
    // next.
    LevelExperienceDB::Instance().Clear();
    // Loaded out of order: the lookup sorts by level.
    AddLevel(3, 10, 900);
    AddLevel(1, 1, 100);
    AddLevel(2, 5, 300);
    // Level 0 lies below the first record and gives 1, 7 uses the record for 5, and 25 stays with
    // the last one, 10.
    const std::pair<std::int32_t, std::int32_t> cases[] = {{0, 1},   {1, 100}, {4, 100},
                                                           {5, 300}, {7, 300}, {25, 900}};
    for (const auto& [level, experience] : cases) {
        EXPECT_EQ(LevelExperienceDB::GetExperienceToLevelUp(level), experience) << "level " << level;
    }
}

TEST(LevelExperienceDBTest, AReloadRebuildsTheSortedList) {
    BrasskeepTest::ScopedTables<LevelExperienceDB> tables;
    AddLevel(1, 1, 100);
    EXPECT_EQ(LevelExperienceDB::GetExperienceToLevelUp(3), 100);
    LevelExperienceDB::Instance().Clear();
    AddLevel(1, 1, 150);
    EXPECT_EQ(LevelExperienceDB::GetExperienceToLevelUp(3), 150);
}

}  // namespace
}  // namespace BrasskeepServer::GameData
