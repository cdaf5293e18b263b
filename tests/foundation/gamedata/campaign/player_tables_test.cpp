/*
 * Checks two small lookups on the player tables: the league worked out from a PvP group record,
 * and the language record found by its name in the shared LanguagesDB instance.
 */
#include "foundation/gamedata/campaign/player_tables.h"

#include <gtest/gtest.h>

#include "foundation/serializer/serializer.h"

namespace BrasskeepServer::GameData {
namespace {

TEST(PlayerTablesTest, LeagueOfAGroup) {
    struct Case {
        std::int32_t group;
        std::int32_t subgroup;
        std::int32_t league;
    };
    // While the group is 0 the subgroup must not count: 0/7 gives league 0 just as 0/0 does.
    for (const Case& c : {Case{0, 0, 0}, Case{0, 7, 0}, Case{1, 1, 2}, Case{2, 3, 9}}) {
        PvpGroupData record;
        record.groupIndex = c.group;
        record.subgroupIndex = c.subgroup;
        EXPECT_EQ(record.GetLeague(), c.league) << c.group << "/" << c.subgroup;
    }
}

TEST(PlayerTablesTest, LanguageNamesMatchExactly) {
    LanguagesDB::Instance().Clear();
    LanguageData german;
    german.id = 2;
    german.name = "German";
    german.localizedName = "Deutsch";
    LanguagesDB::Instance().AddItem(Serializer::GetData(german));

    const LanguagesDB::Record found = LanguagesDB::GetLanguageData("German");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->localizedName, "Deutsch");
    // The comparison is case-sensitive, so the lower-case spelling yields null instead of the
    // stored record.
    EXPECT_EQ(LanguagesDB::GetLanguageData("german"), nullptr);
    LanguagesDB::Instance().Clear();
}

}  // namespace
}  // namespace BrasskeepServer::GameData
