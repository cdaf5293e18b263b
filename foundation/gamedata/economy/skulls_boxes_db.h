#pragma once
// The reward boxes of the seasonal special mode (Constants::SKULLS_BOXES_COUNT of them).

#include <cstdint>
#include <string_view>

#include "foundation/gamedata/framework/abstract_db.h"

namespace BrasskeepServer::GameData {

class SkullsBoxData : public AbstractData {
    BK_SERIALIZABLE()

  public:
    std::int32_t skulls = 0;  // the least skulls count at which the box is available
    std::int32_t rewardId = 0;
    std::int32_t inappId = 0;
    std::int32_t fakeRewardId = 0;
};

class SkullsBoxesDB final : public AbstractDB<SkullsBoxesDB, SkullsBoxData> {
  public:
    static constexpr std::string_view FILE_NAME = "SkullsBoxesDB";
};

}  // namespace BrasskeepServer::GameData
