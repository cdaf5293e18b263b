// Field tables of the small economy records, and their one lookup each.
#include "foundation/gamedata/economy/craft_groups_db.h"
#include "foundation/gamedata/economy/daily_rewards_db.h"
#include "foundation/gamedata/economy/paying_user_groups_db.h"
#include "foundation/gamedata/economy/skulls_boxes_db.h"
#include "foundation/serializer/field_table.h"

namespace BrasskeepServer::GameData {

// The record's id is not listed here: it comes from AbstractData, which is passed as the base. The
// bot flag travels as an integer, and IsAvailableForBot reads a value above 0 as yes.
const ClassInfo& CraftGroupData::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(CraftGroupData, name, {.code = 1, .name = "name"}),
        BK_FIELD(CraftGroupData, availableForBot, {.code = 2, .name = "available_for_bot"}),
    };
    static constexpr ClassInfo info = MakeClassInfo<CraftGroupData, AbstractData>(
        "CraftGroupData", "BrasskeepServer.GameData.CraftGroupData", fields);
    return info;
}

// Codes are numbered from 1 again in each record type, so they have meaning only within their own
// table.
const ClassInfo& DailyRewardData::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(DailyRewardData, strId, {.code = 1, .name = "str_id"}),
        BK_FIELD(DailyRewardData, rewardId, {.code = 2, .name = "reward_id"}),
        BK_FIELD(DailyRewardData, day, {.code = 3, .name = "day"}),
        BK_FIELD(DailyRewardData, season, {.code = 4, .name = "season"}),
    };
    static constexpr ClassInfo info = MakeClassInfo<DailyRewardData, AbstractData>(
        "DailyRewardData", "BrasskeepServer.GameData.DailyRewardData", fields);
    return info;
}

// The threshold is the only field of its own; the group number is not stored but follows from the
// record's position in the table.
const ClassInfo& PayingUserData::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(PayingUserData, purchasesCount, {.code = 1, .name = "purchases_count"}),
    };
    static constexpr ClassInfo info = MakeClassInfo<PayingUserData, AbstractData>(
        "PayingUserData", "BrasskeepServer.GameData.PayingUserData", fields);
    return info;
}

const ClassInfo& SkullsBoxData::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(SkullsBoxData, skulls, {.code = 1, .name = "skulls"}),
        BK_FIELD(SkullsBoxData, rewardId, {.code = 2, .name = "reward_id"}),
        BK_FIELD(SkullsBoxData, inappId, {.code = 3, .name = "inapp_id"}),
        BK_FIELD(SkullsBoxData, fakeRewardId, {.code = 2, .name = "fake_reward_id"}),
    };
    static constexpr ClassInfo info = MakeClassInfo<SkullsBoxData, AbstractData>(
        "SkullsBoxData", "BrasskeepServer.GameData.SkullsBoxData", fields);
    return info;
}

// Scans from the end, so the first threshold that is reached is the one of the highest group. With
// thresholds 0, 1, 5 and 10, a count of 7 fails at 10, passes at 5 and returns 2. Reordering the
// records would renumber the groups.
std::int32_t PayingUserGroupsDB::GetAccountPayingGroupByPurchasesCount(std::int32_t purchasesCount) {
    const std::vector<Record> groups = GetAll();
    // The test compares before it decrements, so the unsigned index stops at 0 without wrapping in
    // the body, and an empty table skips the loop.
    for (std::size_t i = groups.size(); i-- > 0;) {
        if (groups[i]->purchasesCount <= purchasesCount) {
            return static_cast<std::int32_t>(i);
        }
    }
    return 0;
}

}  // namespace BrasskeepServer::GameData
