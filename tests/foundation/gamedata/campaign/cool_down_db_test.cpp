/*
 * Checks that a cooldown is found by its name in any letter case, and that of two such equal names
 * the first wins.
 */
#include "foundation/gamedata/campaign/cool_down_db.h"

#include <gtest/gtest.h>

#include "tests/support/table_records.h"

namespace BrasskeepServer::GameData {
namespace {

TEST(CoolDownDBTest, TheNameLookupIgnoresLetterCaseAndTakesTheFirstMatch) {
    BrasskeepTest::ScopedTables<CoolDownDB> tables;
    for (const auto& [id, strId] : {std::pair{1, "mate_rest"}, {2, "Mission_Retry"}, {3, "mission_retry"}}) {
        CoolDownData d;
        d.id = id;
        d.strId = strId;
        d.timeoutSeconds = 60 * id;
        BrasskeepTest::AddRecord<CoolDownDB>(d);
    }
    ASSERT_NE(CoolDownDB::TryGetByStrId("MATE_REST"), nullptr);
    EXPECT_EQ(CoolDownDB::TryGetByStrId("MATE_REST")->id, 1);
    EXPECT_EQ(CoolDownDB::TryGetByStrId("mission_RETRY")->id, 2);
    // A name one character too short or too long finds nothing, so the whole name has to match,
    // not just its beginning.
    EXPECT_EQ(CoolDownDB::TryGetByStrId("mate_res"), nullptr);
    EXPECT_EQ(CoolDownDB::TryGetByStrId("mate_rest_"), nullptr);
}

}  // namespace
}  // namespace BrasskeepServer::GameData
