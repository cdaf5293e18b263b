#pragma once
// AreaFactory: the area class of a card's area type.

#include <memory>

#include "foundation/gamedata/battle/card_data.h"
#include "rules/areas/area.h"

namespace BrasskeepServer::Areas {

class AreaFactory {
  public:
    AreaFactory() = delete;

    // Null, after logging "AreaFactory: Unknown area type : " + the value, for a value outside
    // the enumeration.
    static std::unique_ptr<Area> Create(GameData::CardData::AreaType type);
};

}  // namespace BrasskeepServer::Areas
