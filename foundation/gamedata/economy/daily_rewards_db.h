#pragma once
// The daily rewards by day of a season.

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/gamedata/framework/abstract_db.h"

namespace BrasskeepServer::GameData {

class DailyRewardData : public AbstractData {
    BK_SERIALIZABLE()

  public:
    std::string strId;
    std::int32_t rewardId = 0;  // a rewards-table id
    std::int32_t day = 0;
    std::int32_t season = 0;
};

class DailyRewardsDB final : public AbstractDB<DailyRewardsDB, DailyRewardData> {
  public:
    static constexpr std::string_view FILE_NAME = "DailyRewardsDB";
    static constexpr std::uint8_t VERSION = 1;
};

}  // namespace BrasskeepServer::GameData
