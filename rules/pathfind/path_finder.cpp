#include "rules/pathfind/path_finder.h"

#include <cmath>
#include <limits>
#include <unordered_map>
#include <vector>

#include "foundation/core/priority_queue.h"
#include "rules/cells/cell_data.h"
#include "rules/cells/grid_utils.h"
#include "rules/level/level_data.h"
#include "rules/units/server_unit.h"

namespace BrasskeepServer::PathFind {

namespace {

// One path of the search: its last cell, the path it grew from (an index into the search's
// nodes) and its cost. Only the path that is returned becomes CellPath records.
struct Node {
    CellData* cell;
    std::int32_t previous;
    float cost;
};

// Per cell, the cost at which it was expanded and the lowest cost at which it was queued; by grid
// slot for the map's own cells, by address for any other.
class Costs {
  public:
    struct Entry {
        float expanded = std::numeric_limits<float>::infinity();
        float queued = std::numeric_limits<float>::infinity();
    };

    explicit Costs(const CellMapData& map)
        : _map(map), _bySlot(static_cast<std::size_t>(map.IsBuilt() ? map.cellNumI * map.cellNumJ : 0)) {}

    Entry& Of(const CellData* cell) {
        if (_map.GetCellData(cell->i, cell->j) == cell) {
            return _bySlot[static_cast<std::size_t>(cell->i) * static_cast<std::size_t>(_map.cellNumJ) +
                           static_cast<std::size_t>(cell->j)];
        }
        return _others[cell];  // a cell the map does not hold at its position
    }

  private:
    const CellMapData& _map;
    std::vector<Entry> _bySlot;
    std::unordered_map<const CellData*, Entry> _others;
};

std::shared_ptr<const CellPath> ToCellPath(const std::vector<Node>& nodes, std::int32_t last) {
    std::vector<std::int32_t> chain;
    for (std::int32_t k = last; k >= 0; k = nodes[static_cast<std::size_t>(k)].previous) {
        chain.push_back(k);
    }
    std::shared_ptr<const CellPath> path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const Node& node = nodes[static_cast<std::size_t>(*it)];
        path = std::make_shared<const CellPath>(node.cell, std::move(path), node.cost);
    }
    return path;
}

}  // namespace

float PathFinder::Distance(const CellData& cell1, const CellData& cell2) {
    const int di = cell1.i - cell2.i;
    const int dj = cell1.j - cell2.j;
    return std::sqrt(static_cast<float>(di * di + dj * dj));
}

std::shared_ptr<const CellPath> PathFinder::FindPath(const LevelData& level, const ServerUnit& unit,
                                                     CellData* start, CellData* destination, bool isJump,
                                                     std::int32_t maxLength) {
    if (start == nullptr || destination == nullptr || !GridUtils::CanUnitOccupyCell(destination, unit)) {
        return nullptr;
    }
    Costs costs(level.map);
    std::vector<Node> nodes{{start, -1, 0.0f}};
    costs.Of(start).queued = 0.0f;
    PriorityQueue<float, std::int32_t> queue;
    queue.Enqueue(0.0f, 0);
    while (!queue.IsEmpty()) {
        const std::int32_t index = queue.Dequeue();
        const Node p = nodes[static_cast<std::size_t>(index)];
        Costs::Entry& own = costs.Of(p.cell);
        if (own.expanded <= p.cost) {
            continue;
        }
        if (p.cell->i == destination->i && p.cell->j == destination->j) {
            return ToCellPath(nodes, index);
        }
        own.expanded = p.cost;
        for (CellData* n : p.cell->neighbours) {
            if (n == nullptr) {
                continue;
            }
            const float cost = p.cost + Distance(*p.cell, *n);
            // A path to a cell already queued (or expanded) at no higher cost would be skipped when
            // taken out: the cheaper one, with its lower or equal priority and earlier arrival,
            // leaves first and is expanded or returned, so this one is not queued at all. That
            // also rules out a cell already on p: each cell of p was queued at no higher cost.
            Costs::Entry& next = costs.Of(n);
            if (next.queued <= cost) {
                continue;
            }
            if (!isJump && n != destination && !GridUtils::CanUnitPassThroughCell(n, unit)) {
                continue;
            }
            if (maxLength != NO_LIMIT && std::ceil(cost) > static_cast<float>(maxLength)) {
                continue;
            }
            next.queued = cost;
            nodes.push_back({n, index, cost});
            queue.Enqueue(cost + Distance(*n, *destination), static_cast<std::int32_t>(nodes.size() - 1));
        }
    }
    return nullptr;
}

}  // namespace BrasskeepServer::PathFind
