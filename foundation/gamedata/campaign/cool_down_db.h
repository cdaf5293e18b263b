#pragma once
// Named cooldowns with a duration and the price of ending one early.

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/gamedata/framework/abstract_db.h"

namespace BrasskeepServer::GameData {

class CoolDownData : public AbstractData {
    BK_SERIALIZABLE()

  public:
    std::string strId;
    std::int32_t timeoutSeconds = 0;
    std::int32_t price = 0;
};

class CoolDownDB final : public AbstractDB<CoolDownDB, CoolDownData> {
  public:
    static constexpr std::string_view FILE_NAME = "CoolDownDB";

    // The first cooldown whose strId equals strId ignoring letter case; nullptr when none does.
    static const CoolDownData* TryGetByStrId(std::string_view strId);
};

}  // namespace BrasskeepServer::GameData
