#pragma once
// The authoring step that links floor tiles to their neighbours: every pair of tiles that
// Cell::CanBeNeighbour accepts, each added to the other's list, in list order. The level tool runs
// it on tile centres when it writes a level scene; a scene holding a CellGenerator runs it on the
// tiles under its root.

#include <algorithm>
#include <vector>

#include "battle/cells/cell.h"
#include "platform/scene/game_object.h"

namespace BrasskeepClient {

class CellGenerator : public Platform::Component {
  public:
    float cellSize = 1.0f;
    int cellNumX = 10;
    int cellNumZ = 10;
    int checkerGenerateSizeX = 10;
    int checkerGenerateSizeZ = 10;
    Platform::ObjectRef<Platform::GameObject> cellTemplate;
    Platform::ObjectRef<Platform::GameObject> checkerTemplate;

    // For each tile (by centre), the indices of its neighbours in the order they are added.
    static std::vector<std::vector<int>> FindNeighbours(const std::vector<Platform::Vector3>& centres,
                                                        float size) {
        std::vector<std::vector<int>> lists(centres.size());
        auto add = [&lists](std::size_t to, int index) {
            std::vector<int>& list = lists[to];
            if (std::find(list.begin(), list.end(), index) == list.end()) {
                list.push_back(index);
            }
        };
        for (std::size_t a = 0; a < centres.size(); ++a) {
            for (std::size_t b = 0; b < centres.size(); ++b) {
                if (a != b && Cell::CanBeNeighbour(centres[a], centres[b], size)) {
                    add(a, static_cast<int>(b));
                    add(b, static_cast<int>(a));
                }
            }
        }
        return lists;
    }

    // The tiles this generator links, under root, with their columns and rows set (a tile already
    // listed is known by its column and row).
    void SetCells(Platform::GameObject* root, std::vector<Platform::ObjectRef<Cell>> cells) {
        _root = root;
        _cells = std::move(cells);
    }
    // Nothing without a root; else every listed tile's neighbours are found anew.
    void FindNeighbours() {
        if (_root == nullptr) {
            return;
        }
        for (const Platform::ObjectRef<Cell>& cell : _cells) {
            if (cell) {
                cell->neighbours.clear();
            }
        }
        for (const Platform::ObjectRef<Cell>& a : _cells) {
            for (const Platform::ObjectRef<Cell>& b : _cells) {
                if (a && b && a.Get() != b.Get() && a->CanBeNeighbour(b.Get())) {
                    a->AddNeighbour(b.Get());
                    b->AddNeighbour(a.Get());
                }
            }
        }
    }

  private:
    Platform::ObjectRef<Platform::GameObject> _root;
    std::vector<Platform::ObjectRef<Cell>> _cells;
};

}  // namespace BrasskeepClient
