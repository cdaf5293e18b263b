/*
 * Sets up a level's grid, takes ownership of its cells and answers range and cover questions about
 * them. Build has to come before the cells are added, because Place writes a cell into the grid
 * only once slots exist; a repeated Build empties the slots while the map still owns the earlier
 * cells. Cover towards a shooter is looked up by grid position, whereas GetCoversForCell follows
 * the cell's own links.
 */
#include "rules/cells/cell_map_data.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "rules/cells/grid_utils.h"

namespace BrasskeepServer {

CellMapData::CellMapData() {
    // One counter serves all maps and the first Id is 1; relaxed order is enough because only
    // distinct values matter.
    static std::atomic<std::uint32_t> lastId{0};
    _id = lastId.fetch_add(1, std::memory_order_relaxed) + 1;
}

void CellMapData::Build(int numI, int numJ) {
    if (numI <= 0 || numJ <= 0) {
        return;
    }
    cellNumI = numI;
    cellNumJ = numJ;
    _map.assign(static_cast<std::size_t>(numI) * static_cast<std::size_t>(numJ), nullptr);
    _shootable.assign(_map.size(), 1);
    _standing.assign(_map.size(), STANDING_CLOSED);
    _squareStanding.assign(_map.size(), STANDING_CLOSED);
    ++cellChanges_;
}

CellData* CellMapData::AddCellData(std::unique_ptr<CellData> cell) {
    if (cell == nullptr) {
        return nullptr;
    }
    _cells.push_back(std::move(cell));
    // The unique_ptr may move when the vector grows but the cell does not, so the raw pointer
    // stays good.
    return Place(_cells.back().get());
}

void CellMapData::ReserveCells(std::size_t count) {
    if (count == 0) {
        return;
    }
    // What is left of an earlier reservation stays unused.
    _blocks.push_back(Block{std::make_unique<CellData[]>(count), count, 0});
}

bool CellMapData::IsExistAndCanJumpOver(int i, int j) const {
    const CellData* cell = GetCellData(i, j);
    return cell != nullptr && cell->CanJumpOver();
}

void CellMapData::GetCellsInRange(const CellData& startCell, float range,
                                  std::vector<CellData*>& cellsInRange) const {
    cellsInRange.clear();
    ForEachCellInRange(startCell, range, [&cellsInRange](CellData* cell) { cellsInRange.push_back(cell); });
}

CoverType CellMapData::GetCoverInDirection(const CellData& from, const CellData& to,
                                           CellData*& coverCell) const {
    if (&from == &to) {
        return CoverType::None;
    }
    const int di = from.i - to.i;
    const int dj = from.j - to.j;
    // Also catches two distinct cell objects at one position, where both differences are 0.
    if (std::abs(di) == std::abs(dj)) {
        return CoverType::None;
    }
    int ci = to.i;
    int cj = to.j;
    // The longer axis decides, one step from the target towards the shooter: from (5,3) to (2,2)
    // gives di 3 and dj 1, so the cell at (3,2) is asked.
    if (std::abs(dj) < std::abs(di)) {
        ci += di > 0 ? 1 : -1;
    } else {
        cj += dj > 0 ? 1 : -1;
    }
    CellData* cell = GetCellData(ci, cj);
    if (cell == nullptr) {
        return CoverType::None;
    }
    coverCell = cell;
    return cell->GetCoverType();
}

void CellMapData::GetCoversForCell(const CellData* cell, std::array<CellData*, DIRECTIONS_COUNT>& covers) {
    covers.fill(nullptr);
    if (cell == nullptr) {
        return;
    }
    for (CellData* neighbour : cell->neighbours) {
        if (neighbour == nullptr) {
            continue;
        }
        bool isDiagonal = false;
        const UnitDirection direction = GridUtils::GetDirection(*cell, *neighbour, isDiagonal);
        if (!isDiagonal) {
            // Of two straight links in the same direction, the later one in the list stays.
            covers[static_cast<std::size_t>(direction)] = neighbour;
        }
    }
}

void CellMapData::GetCoversForCell(const CellData* cell, std::array<CoverType, DIRECTIONS_COUNT>& covers) {
    std::array<CellData*, DIRECTIONS_COUNT> coverCells{};
    // A null cell leaves each entry null, so its covers all come out as None.
    GetCoversForCell(cell, coverCells);
    for (std::size_t k = 0; k < covers.size(); ++k) {
        covers[k] = coverCells[k] != nullptr ? coverCells[k]->GetCoverType() : CoverType::None;
    }
}

}  // namespace BrasskeepServer
