/*
 * Stateless helpers that estimate a card's damage, test the distance between two units and pick a
 * cell next to an enemy. A missing input gives zero, false or null instead of an error.
 */
#include "battle/ai/ai_utils.h"

#include <cstdlib>

#include "foundation/gamedata/battle/card_data.h"
#include "rules/cells/cell_data.h"
#include "rules/pathfind/path_finder.h"
#include "rules/units/server_unit.h"

namespace BrasskeepClient {

using BrasskeepServer::CellData;
using BrasskeepServer::ServerUnit;
using BrasskeepServer::PathFind::PathFinder;

int AIUtils::GetCardDamage(const BrasskeepServer::GameData::CardData* card) {
    // Integer division drops the half: damage 3 to 6 gives 9 / 2 = 4.
    return card != nullptr ? (card->GetMinDamage() + card->GetMaxDamage()) / 2 : 0;
}

bool AIUtils::IsEnemyInRange(const ServerUnit* unit, const ServerUnit* enemy, int range) {
    if (unit == nullptr || enemy == nullptr || unit->GetCell() == nullptr || enemy->GetCell() == nullptr) {
        return false;
    }
    const CellData& from = *unit->GetCell();
    const CellData& to = *enemy->GetCell();
    // From (2,3) to (4,2) is 2 + 1 = 3, so range 3 reaches and range 2 does not; a diagonal
    // neighbour counts as 2.
    return std::abs(from.i - to.i) + std::abs(from.j - to.j) <= range;
}

CellData* AIUtils::GetNearestFreeCell(const ServerUnit* unit, const ServerUnit* enemy) {
    if (unit == nullptr || enemy == nullptr || unit->GetCell() == nullptr || enemy->GetCell() == nullptr) {
        return nullptr;
    }
    CellData* enemyCell = enemy->GetCell();
    if (!enemy->IsBlockingCell()) {
        return enemyCell;
    }
    CellData* nearest = nullptr;
    float nearestDistance = 0.0f;
    for (CellData* neighbour : enemyCell->neighbours) {
        if (neighbour == nullptr || neighbour->IsBusy()) {
            continue;
        }
        const float distance = PathFinder::Distance(*neighbour, *unit->GetCell());
        // The null test lets the first free neighbour set the baseline, as the initial 0 is no
        // measured distance.
        if (nearest == nullptr || distance < nearestDistance) {
            nearest = neighbour;
            nearestDistance = distance;
        }
    }
    return nearest;
}

}  // namespace BrasskeepClient
