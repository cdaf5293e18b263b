#include "rules/pathfind/path_finder.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <unordered_map>
#include <vector>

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

enum class Passage : std::uint8_t { Unknown, Open, Closed };

// The lowest costs at which a cell was expanded and queued in the current search, and whether the
// unit may pass it (asked once per search: no cell changes while it runs).
struct Costs {
    float expanded = std::numeric_limits<float>::infinity();
    float queued = std::numeric_limits<float>::infinity();
    Passage passage = Passage::Unknown;
};

// The buffers of a search, kept per thread so that a search allocates nothing but its result once
// they have grown to the map. Cell costs live in a slot per grid position; a new search resets only
// the slots the last one touched.
class Scratch {
  public:
    std::vector<Node> nodes;
    // A min-heap of (priority, node index): nodes are numbered in the order they are queued, so on
    // equal priorities the index keeps first in, first out, and each heap entry is one integer.
    std::vector<std::uint64_t> queue;
    std::vector<std::int32_t> chain;

    void Begin(const CellMapData& map) {
        for (const std::size_t k : touched_) {
            slots_[k] = Slot{};
        }
        touched_.clear();
        numI_ = std::max(map.cellNumI, 0);
        numJ_ = std::max(map.cellNumJ, 0);
        const auto size = static_cast<std::size_t>(numI_) * static_cast<std::size_t>(numJ_);
        if (slots_.size() < size) {
            slots_.resize(size);
        }
        others_.clear();
        nodes.clear();
        queue.clear();
    }

    void Enqueue(float priority, std::int32_t index) {
        // Priorities are sums of distances, never negative or NaN, so their bits order as they do.
        queue.push_back(std::uint64_t{std::bit_cast<std::uint32_t>(priority)} << 32 |
                        static_cast<std::uint32_t>(index));
        std::ranges::push_heap(queue, std::greater<>{});
    }

    std::int32_t Dequeue() {
        std::ranges::pop_heap(queue, std::greater<>{});
        const auto index = static_cast<std::int32_t>(queue.back() & 0xFFFFFFFFu);
        queue.pop_back();
        return index;
    }

    // Keyed by the cell object: a slot belongs to the first cell of its position the search meets,
    // any other cell at that position (or outside the grid) goes to the side map.
    Costs& Of(const CellData* cell) {
        if (static_cast<unsigned>(cell->i) < static_cast<unsigned>(numI_) &&
            static_cast<unsigned>(cell->j) < static_cast<unsigned>(numJ_)) {
            const std::size_t k = static_cast<std::size_t>(cell->i) * static_cast<std::size_t>(numJ_) +
                                  static_cast<std::size_t>(cell->j);
            Slot& slot = slots_[k];
            if (slot.cell == cell) {
                return slot.costs;
            }
            if (slot.cell == nullptr) {
                slot.cell = cell;
                touched_.push_back(k);
                return slot.costs;
            }
        }
        return others_[cell];
    }

  private:
    struct Slot {
        const CellData* cell = nullptr;
        Costs costs;
    };

    std::vector<Slot> slots_;
    std::vector<std::size_t> touched_;
    std::unordered_map<const CellData*, Costs> others_;
    int numI_ = 0;
    int numJ_ = 0;
};

std::shared_ptr<const CellPath> ToCellPath(Scratch& scratch, std::int32_t last) {
    std::vector<std::int32_t>& chain = scratch.chain;
    chain.clear();
    for (std::int32_t k = last; k >= 0; k = scratch.nodes[static_cast<std::size_t>(k)].previous) {
        chain.push_back(k);
    }
    std::shared_ptr<const CellPath> path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const Node& node = scratch.nodes[static_cast<std::size_t>(*it)];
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
    thread_local Scratch scratch;
    scratch.Begin(level.map);
    std::vector<Node>& nodes = scratch.nodes;
    nodes.push_back({start, -1, 0.0f});
    scratch.Of(start).queued = 0.0f;
    scratch.Enqueue(0.0f, 0);
    while (!scratch.queue.empty()) {
        const std::int32_t index = scratch.Dequeue();
        const Node p = nodes[static_cast<std::size_t>(index)];
        Costs& own = scratch.Of(p.cell);
        if (own.expanded <= p.cost) {
            continue;
        }
        if (p.cell->i == destination->i && p.cell->j == destination->j) {
            return ToCellPath(scratch, index);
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
            Costs& next = scratch.Of(n);
            if (next.queued <= cost) {
                continue;
            }
            if (!isJump && n != destination) {
                if (next.passage == Passage::Unknown) {
                    next.passage =
                        GridUtils::CanUnitPassThroughCell(n, unit) ? Passage::Open : Passage::Closed;
                }
                if (next.passage == Passage::Closed) {
                    continue;
                }
            }
            if (maxLength != NO_LIMIT && std::ceil(cost) > static_cast<float>(maxLength)) {
                continue;
            }
            next.queued = cost;
            nodes.push_back({n, index, cost});
            scratch.Enqueue(cost + Distance(*n, *destination), static_cast<std::int32_t>(nodes.size() - 1));
        }
    }
    return nullptr;
}

}  // namespace BrasskeepServer::PathFind
