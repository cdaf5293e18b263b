#pragma once
// Paying-user groups: a player's group is the position (from 0, load order) of the last record
// whose threshold the player's purchase count reaches; the table lists the thresholds ascending.

#include <cstdint>
#include <string_view>

#include "foundation/gamedata/framework/abstract_db.h"

namespace BrasskeepServer::GameData {

class PayingUserData : public AbstractData {
    BK_SERIALIZABLE()

  public:
    std::int32_t purchasesCount = 0;  // the least number of purchases of the group
};

class PayingUserGroupsDB final : public AbstractDB<PayingUserGroupsDB, PayingUserData> {
  public:
    static constexpr std::string_view FILE_NAME = "PayingUserGroupsDB";

    // 0 when the table is empty or the count is below every threshold.
    static std::int32_t GetAccountPayingGroupByPurchasesCount(std::int32_t purchasesCount);
};

}  // namespace BrasskeepServer::GameData
