#pragma once
// UnitAttackRangeModel: the cells one card can be aimed at from one cell, each with the share of
// its damage that passes the cover in front of the target. It holds one result at a time (see
// range_models.h); the result points at cells of the level it was computed on.
//
// It decides geometry, line of fire and the card's target rules only: ammunition, action points
// and whether the unit may use the card at all are the caller's business.

#include <vector>

#include "foundation/serializer/ordered_map.h"

namespace BrasskeepServer {
class CellData;
class LevelData;
class ServerUnit;
namespace GameData {
class CardData;
}  // namespace GameData
}  // namespace BrasskeepServer

namespace BrasskeepClient {

class UnitAttackRangeModel {
  public:
    // Target cells in the order they were found, each with its damage modifier (1 without cover).
    using ValidCells = BrasskeepServer::OrderedMap<BrasskeepServer::CellData*, float>;

    // Recomputes the targets of the card used from startCell. A missing level, map, unit or card
    // is logged and leaves the result empty; so does a missing start cell, silently.
    const ValidCells& CalculateForCell(const BrasskeepServer::LevelData* levelData,
                                       const BrasskeepServer::ServerUnit* unit,
                                       BrasskeepServer::CellData* startCell,
                                       const BrasskeepServer::GameData::CardData* card);
    void Reset();
    // The map's occupied cells in scan order (i, then j), or null. While a list is set (its owner
    // promises the level does not change meanwhile, as during one decision of the computer
    // player), a card that targets units takes its candidates from it instead of scanning every
    // cell in range: the same cells, in the same order.
    void SetOccupiedCells(const std::vector<BrasskeepServer::CellData*>* cells) { occupiedCells_ = cells; }
    const ValidCells& GetValidCells() const { return _validCells; }
    // False for null.
    bool IsValidTarget(const BrasskeepServer::CellData* targetCell) const;
    // 1 for null and for a cell that is no target.
    float GetDamageModifier(const BrasskeepServer::CellData* targetCell) const;

  private:
    ValidCells _validCells;
    // Working list, kept for its storage: the cells in range (only the occupied ones for a card
    // that targets units).
    std::vector<BrasskeepServer::CellData*> _cellsInRange;
    const std::vector<BrasskeepServer::CellData*>* occupiedCells_ = nullptr;
};

}  // namespace BrasskeepClient
