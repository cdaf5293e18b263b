/*
 * Maps a card's area type to a new area object owned by the caller. The object starts with default
 * ranges and no prepared walk, so Init must run before its positions mean anything.
 */
#include "rules/areas/area_factory.h"

#include <string>

#include "foundation/core/log.h"
#include "rules/areas/area_line.h"
#include "rules/areas/area_round.h"
#include "rules/areas/area_square.h"

namespace BrasskeepServer::Areas {

std::unique_ptr<Area> AreaFactory::Create(GameData::CardData::AreaType type) {
    using AreaType = GameData::CardData::AreaType;
    switch (type) {
        case AreaType::Round:
            return std::make_unique<AreaRound>();
        case AreaType::Sector:
            return std::make_unique<AreaSector>();
        case AreaType::Flamer:
            return std::make_unique<AreaFlamer>();
        case AreaType::Line:
            return std::make_unique<AreaLine>();
        case AreaType::RangedLine:
            return std::make_unique<AreaRangedLine>();
        case AreaType::Square:
            return std::make_unique<AreaSquare>();
    }
    // An enum variable can hold a number that has no enumerator; such a value matches no case and
    // arrives here.
    Log::Error("AreaFactory: Unknown area type : " + std::to_string(static_cast<int>(type)));
    return nullptr;
}

}  // namespace BrasskeepServer::Areas
