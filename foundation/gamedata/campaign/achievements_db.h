#pragma once
// Achievements, their identifiers per store, and the progress of one as reported to the client.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/gamedata/framework/abstract_db.h"
#include "foundation/gamedata/framework/store.h"

namespace BrasskeepServer::GameData {

class Achievement : public AbstractData {
    BK_SERIALIZABLE()

  public:
    std::string strId;
    std::int32_t maxProgress = 0;
    std::string description;
};

class AchievementByStore : public AbstractData {
    BK_SERIALIZABLE()

  public:
    std::string strId;
    std::int32_t storeId = 0;  // a Store value
    std::string sku;           // the achievement's identifier in that store
};

// Wire only: travels inside the server's achievement event.
class AchievementState : public Serializable {
    BK_SERIALIZABLE()

  public:
    std::string strId;
    std::int32_t maxProgress = 0;
    std::int32_t oldProgress = 0;
    std::int32_t newProgress = 0;
};

class AchievementsDB final : public AbstractDB<AchievementsDB, Achievement> {
  public:
    static constexpr std::string_view FILE_NAME = "AchievementsDB";

    static const Achievement* TryGetByStrId(std::string_view strId);
};

class AchievementsByStoreDB final : public AbstractDB<AchievementsByStoreDB, AchievementByStore> {
  public:
    static constexpr std::string_view FILE_NAME = "AchievementsByStoreDB";

    // The sku of the first row matching both the key (ignoring letter case) and the store.
    static std::optional<std::string> TryGetSku(std::string_view strId, BrasskeepServer::Store store);
};

}  // namespace BrasskeepServer::GameData
