/*
 * Checks two small economy rules: how a purchase count is turned into a paying group through the
 * threshold table, and when a craft group is open to bots.
 */
#include <gtest/gtest.h>

#include "foundation/gamedata/economy/craft_groups_db.h"
#include "foundation/gamedata/economy/paying_user_groups_db.h"
#include "tests/support/table_records.h"

namespace BrasskeepServer::GameData {
namespace {

void AddThreshold(std::int32_t id, std::int32_t purchases) {
    PayingUserData d;
    d.id = id;
    d.purchasesCount = purchases;
    BrasskeepTest::AddRecord<PayingUserGroupsDB>(d);
}

TEST(PayingUserGroupsDBTest, TheGroupIsThePositionOfTheLastThresholdReached) {
    BrasskeepTest::ScopedTables<PayingUserGroupsDB> tables;
    EXPECT_EQ(PayingUserGroupsDB::GetAccountPayingGroupByPurchasesCount(7), 0) << "empty table";
    // Ids are record numbers, not groups.
    AddThreshold(30, 0);
    AddThreshold(10, 1);
    AddThreshold(20, 5);
    // The thresholds 0, 1 and 5 stand at positions 0, 1 and 2. Three purchases reach 1 but not 5,
    // hence group 1, and -1 reaches none of them and falls back to 0.
    const std::pair<std::int32_t, std::int32_t> cases[] = {{0, 0}, {1, 1}, {3, 1}, {5, 2}, {7, 2}, {-1, 0}};
    for (const auto& [purchases, group] : cases) {
        EXPECT_EQ(PayingUserGroupsDB::GetAccountPayingGroupByPurchasesCount(purchases), group) << purchases;
    }
    PayingUserGroupsDB::Instance().Clear();
    // With a single threshold of 2, one purchase is below it and gives 0, the same answer as for
    // an empty table.
    AddThreshold(1, 2);
    EXPECT_EQ(PayingUserGroupsDB::GetAccountPayingGroupByPurchasesCount(1), 0) << "below every threshold";
}

TEST(CraftGroupDataTest, OnlyAPositiveMarkMakesAGroupAvailableForBots) {
    for (const auto& [mark, available] : {std::pair{1, true}, {3, true}, {0, false}, {-1, false}}) {
        CraftGroupData g;
        g.availableForBot = mark;
        EXPECT_EQ(g.IsAvailableForBot(), available) << mark;
    }
}

}  // namespace
}  // namespace BrasskeepServer::GameData
