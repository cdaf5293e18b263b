#pragma once
// UnitMoveRangeModel: the cells a unit can end a move on within a distance budget, with what each
// costs in action points, flooded over the level's link graph from the unit's cell. It holds one
// result at a time (see range_models.h).
//
// The flood follows the links in order of increasing distance of the cell it expands (ties in the
// order they were queued), and a cell keeps the distance of the first expansion that reaches it: a
// cheaper route found later does not lower it. Distances and costs are single-precision floats.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "battle/ranges/cell_marks.h"
#include "foundation/core/priority_queue.h"

namespace BrasskeepServer {
class CellData;
class LevelData;
class ServerUnit;
}  // namespace BrasskeepServer

namespace BrasskeepClient {

class UnitMoveRangeModel {
  public:
    explicit UnitMoveRangeModel(const BrasskeepServer::LevelData& level) : _level(level) {}
    UnitMoveRangeModel(const UnitMoveRangeModel&) = delete;
    UnitMoveRangeModel& operator=(const UnitMoveRangeModel&) = delete;

    // The cells the unit may stop on within totalRange (its own cell first), or null, with the
    // previous result kept, when there is no unit, the level has no map or the unit stands on no
    // cell. A cell costs ceil(distance / rangePerAP) action points.
    const std::vector<BrasskeepServer::CellData*>* BuildRange(const BrasskeepServer::ServerUnit* unit,
                                                              std::int32_t totalRange,
                                                              std::int32_t rangePerAP);

    const std::vector<BrasskeepServer::CellData*>& GetValidCells() const { return _validCells; }
    // Parallel to the valid cells.
    const std::vector<std::int32_t>& GetCellsCost() const { return _cellsCost; }
    // Every cell reached, those the unit may only pass through included, and every cell held by a
    // unit that stopped the flood. The overlays add the attack targets to it; the next build
    // clears them.
    std::vector<BrasskeepServer::CellData*>& GetAllCellsInRange() { return _allCellsInRange; }
    const std::vector<BrasskeepServer::CellData*>& GetAllCellsInRange() const { return _allCellsInRange; }
    // The cost of the very cell in the valid cells; 1 for a cell that is not among them.
    std::int32_t GetCellCost(const BrasskeepServer::CellData* targetCell) const;

  private:
    void FindValidCells(const BrasskeepServer::ServerUnit& owner, BrasskeepServer::CellData* sourceCell,
                        std::int32_t totalRange, std::int32_t rangePerAP);

    const BrasskeepServer::LevelData& _level;
    std::vector<BrasskeepServer::CellData*> _validCells;
    std::vector<std::int32_t> _cellsCost;
    std::vector<BrasskeepServer::CellData*> _allCellsInRange;
    // Working state of the flood, kept for its storage: the positions in _validCells of cells the
    // unit may only pass, the distance of each reached cell, the queue of reached positions.
    std::vector<std::size_t> _occupiedCells;
    std::vector<float> _distances;
    BrasskeepServer::PriorityQueue<float, std::int32_t> _queue;
    CellMarks _marks;
};

}  // namespace BrasskeepClient
