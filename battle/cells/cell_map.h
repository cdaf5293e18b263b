#pragma once
// The level scene's grid: every Cell of the loaded scenes placed by its position into a
// cellNumX x cellNumZ grid when the map wakes (so the cells must be loaded with it, and come before
// it in the scene). Column i runs along x, row j along z, from the world origin. A tile whose place
// falls outside the grid is logged and left out; the tiles after it are still placed.

#include <vector>

#include "battle/cells/cell.h"

namespace Platform {
class ComponentTypes;
}

namespace BrasskeepClient {

class CellMap : public Platform::Component {
  public:
    float cellSize = 1.0f;
    int cellNumX = 0;
    int cellNumZ = 0;

    void Awake() override { BuildMap(); }

    void Setup(int numX, int numZ, float size);
    void BuildMap();
    Cell* GetCell(int i, int j) const;
    Cell* FindCell(Platform::Vector3 position) const;
    bool OutOfMap(int i, int j) const;
    bool IsExist(int i, int j) const;
    bool IsExistAndCanJumpOver(int i, int j) const;
    // The line-of-fire test: only a tile with full cover stops a shot, so outside the grid, on an
    // unbuilt grid and where no tile stands, a shot passes.
    bool IsShootable(int i, int j) const;
    // Clears every highlight and the grid look of every cell.
    void UpdateGrid();
    // Where a unit of that size standing on the cell is placed: the cell's centre, or for a unit
    // covering size x size cells from this corner, the middle between its first and last cell
    // (the cell's own centre when that last cell is missing).
    Platform::Vector3 CalculateUnitPosition(int unitSize, const Cell& cell) const;
    int cellsCount() const { return static_cast<int>(cells_.size()); }
    // Every cell found when the map was built, placed or not; a destroyed one reads null.
    const std::vector<Platform::ObjectRef<Cell>>& cells() const { return cells_; }

  private:
    // A world coordinate's column or row: truncated toward zero; -1 without a cell size.
    int ToIndex(float coordinate) const;

    std::vector<Platform::ObjectRef<Cell>> map_;  // cellNumX * cellNumZ, by i then j
    std::vector<Platform::ObjectRef<Cell>> cells_;
};

// The scene format's names for the grid's components and their fields.
void RegisterCellTypes(Platform::ComponentTypes& types);

}  // namespace BrasskeepClient
