#pragma once
// An offer as shown to one player; the server sends it inside a response (wire form only).

#include <cstdint>
#include <string>

#include "foundation/gamedata/economy/inapps_db.h"
#include "foundation/serializer/class_info.h"

namespace BrasskeepServer::GameData {

class SuggestionState : public Serializable {
    BK_SERIALIZABLE()

  public:
    std::int64_t id = 0;
    std::string strId;
    std::int32_t rewardId = 0;
    std::int32_t expirationTimeSec = 0;
    std::int32_t impressDelaySec = 0;
    std::int32_t discount = 0;
    InappData::Product product = InappData::Product::CashPack1;
    bool canShowImmediately = false;
    std::string image;
    std::string message;
};

}  // namespace BrasskeepServer::GameData
