#pragma once
// The level scene's grid: every Cell of the loaded scenes placed by its position into a
// cellNumX x cellNumZ grid when the map wakes (so the cells must be loaded with it, and come before
// it in the scene). Column i runs along x, row j along z, from the world origin.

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
    int cellsCount() const { return static_cast<int>(cells_.size()); }
    const std::vector<Cell*>& cells() const { return cells_; }

  private:
    std::vector<Platform::ObjectRef<Cell>> map_;  // cellNumX * cellNumZ, by i then j
    std::vector<Cell*> cells_;
};

// The scene format's names for the grid's components and their fields.
void RegisterCellTypes(Platform::ComponentTypes& types);

}  // namespace BrasskeepClient
