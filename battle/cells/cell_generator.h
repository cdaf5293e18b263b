#pragma once
// The authoring step that links floor tiles to their neighbours: every pair of tiles that
// Cell::CanBeNeighbour accepts, each added to the other's list, in list order. The level tool runs
// it when it writes a level scene.

#include <algorithm>
#include <vector>

#include "battle/cells/cell.h"

namespace BrasskeepClient::CellGenerator {

// For each tile (by centre), the indices of its neighbours in the order they are added.
inline std::vector<std::vector<int>> FindNeighbours(const std::vector<Platform::Vector3>& centres,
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

}  // namespace BrasskeepClient::CellGenerator
