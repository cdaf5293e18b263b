#pragma once
// The scene side of one grid cell: a floor tile's component. It knows where it stands, its size,
// the tiles next to it (linked at authoring time, cell_generator.h) and, once the map is built,
// its column and row. Binding to the rules' cell and the highlight materials come with the battle
// driver's views.

#include <vector>

#include "platform/math/vector.h"
#include "platform/scene/component.h"

namespace BrasskeepClient {

class Cell : public Platform::Component {
  public:
    bool visibleGrid = false;
    Platform::Vector3 position;  // the tile's centre; taken from the object when it wakes
    float size = 1.0f;
    std::vector<Platform::ObjectRef<Cell>> neighbours;
    int i = 0;
    int j = 0;

    void Awake() override;
    void OnDestroy() override;

    // One of the eight tiles of equal size around this one (or this one's twin at the same place).
    static bool CanBeNeighbour(Platform::Vector3 a, Platform::Vector3 b, float size);
    bool CanBeNeighbour(const Cell* cell) const;
    bool IsInside(Platform::Vector3 pos) const;
    void AddNeighbour(Cell* cell);
    void RemoveNeighbour(const Cell* cell);
    bool IsNeighbour(const Cell* cell) const;
    bool HasNullNeighbours() const;
    void RemoveNullNeighbours();
};

}  // namespace BrasskeepClient
