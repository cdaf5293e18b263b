#pragma once
// Craft groups: the sets of cards a player may craft from; each card names its group.

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/gamedata/framework/abstract_db.h"

namespace BrasskeepServer::GameData {

class CraftGroupData : public AbstractData {
    BK_SERIALIZABLE()

  public:
    std::string name;
    std::int32_t availableForBot = 0;

    // Computer opponents may use cards of the group.
    bool IsAvailableForBot() const { return availableForBot > 0; }
};

class CraftGroupsDB final : public AbstractDB<CraftGroupsDB, CraftGroupData> {
  public:
    static constexpr std::string_view FILE_NAME = "CraftGroupsDB";
};

}  // namespace BrasskeepServer::GameData
