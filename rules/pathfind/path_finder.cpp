#include "rules/pathfind/path_finder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <numbers>
#include <unordered_map>
#include <utility>
#include <vector>

#include "rules/cells/cell_data.h"
#include "rules/cells/grid_utils.h"
#include "rules/level/level_data.h"
#include "rules/units/server_unit.h"

namespace BrasskeepServer::PathFind {

namespace {

// Four bytes like its neighbours in Costs, and not a character type, which the compiler would have to
// assume aliases everything the search keeps in memory.
enum class Passage : std::uint32_t { Unknown, Open, Closed };

// The lowest costs at which a cell was expanded and queued in the current search, and whether the
// unit may pass it (asked once per search: no cell changes while it runs).
struct Costs {
    float expanded = std::numeric_limits<float>::infinity();
    float queued = std::numeric_limits<float>::infinity();
    Passage passage = Passage::Unknown;
};

// One path of the search: its last cell and that cell's costs (which stay put while the search
// runs), the path it grew from (an index into the search's nodes) and its cost. Only the path
// that is returned becomes CellPath records.
struct Node {
    CellData* cell;
    Costs* costs;
    std::int32_t previous;
    float cost;
};

// Distance, from the differences of the positions.
float Length(int di, int dj) {
    return std::sqrt(static_cast<float>(di * di + dj * dj));
}

// The same for a link: straight and diagonal steps are looked up (a square root's latency sits
// between every link and the test of its cost). A correctly rounded square root of 2 is the float
// nearest to it, which sqrt2_v is.
constexpr float kStraightAndDiagonal[3] = {0.0f, 1.0f, std::numbers::sqrt2_v<float>};

float StepLength(int di, int dj) {
    const int d2 = di * di + dj * dj;
    return d2 <= 2 ? kStraightAndDiagonal[d2] : std::sqrt(static_cast<float>(d2));
}

// The buffers of a search, kept per thread so that a search allocates nothing but its result once
// they have grown to the map. Cell costs live in a slot per cell of the map (its IndexInMap),
// valid for the search whose stamp it carries, so a new search resets nothing.
class Scratch {
  public:
    struct Slot {
        std::uint32_t stamp = 0;
        Costs costs;
    };

    std::vector<Node> nodes;
    std::vector<std::int32_t> chain;

    void Begin(const CellMapData& map) {
        if (++_stamp == 0) {  // wrapped: clear the stamps so none is taken for the new search's
            for (Slot& slot : slots_) {
                slot.stamp = 0;
            }
            _stamp = 1;
        }
        _mapId = map.Id();
        if (slots_.size() < map.CellCount()) {
            slots_.resize(map.CellCount());
        }
        others_.clear();
        nodes.clear();
        _queue.clear();
        _held = kNone;
    }

    bool Empty() const { return _held == kNone && _queue.empty(); }

    // A min-heap of (priority, node index) in one integer: nodes are numbered in the order
    // they are queued, so on equal priorities the index keeps first in, first out. Priorities are
    // sums of distances, never negative or NaN, so their bits order as they do. The smallest key
    // queued since the last dequeue is held aside: it is usually the next one out (the step
    // towards the destination), and then it never enters the heap.
    void Enqueue(float priority, std::int32_t index) {
        std::uint64_t key =
            std::uint64_t{std::bit_cast<std::uint32_t>(priority)} << 32 | static_cast<std::uint32_t>(index);
        if (key < _held) {
            std::swap(key, _held);
            if (key == kNone) {
                return;
            }
        }
        Push(key);
    }

    std::int32_t Dequeue() {
        std::uint64_t top = _held;
        if (top != kNone && (_queue.empty() || top < _queue.front())) {
            _held = kNone;
        } else {
            top = Pop();
        }
        return static_cast<std::int32_t>(top & 0xFFFFFFFFu);
    }

    // Keyed by the cell object: a cell the searched map does not own (linked from elsewhere) has
    // its costs in the side map.
    Costs& Of(const CellData* cell) {
        if (cell->MapId() == _mapId) {
            Slot& slot = slots_[cell->IndexInMap()];
            if (slot.stamp != _stamp) {
                slot = {_stamp, Costs{}};
            }
            return slot.costs;
        }
        return others_[cell];
    }

  private:
    // No key is all ones: indices stay below 2^31.
    static constexpr std::uint64_t kNone = ~std::uint64_t{0};

    // A binary heap: pushes mostly stop at once (a new path is rarely better than what is queued),
    // and a pop moves the hole to a leaf by the smaller child, chosen without a branch, before the
    // last key climbs back (mostly not at all).
    void Push(std::uint64_t key) {
        _queue.push_back(key);
        Climb(_queue.data(), _queue.size() - 1, key);
    }

    // Puts `key` in the hole at `at` or above it.
    static void Climb(std::uint64_t* q, std::size_t at, std::uint64_t key) {
        while (at > 0) {
            const std::size_t parent = (at - 1) / 2;
            if (q[parent] <= key) {
                break;
            }
            q[at] = q[parent];
            at = parent;
        }
        q[at] = key;
    }

    std::uint64_t Pop() {
        const std::uint64_t top = _queue.front();
        const std::uint64_t last = _queue.back();
        _queue.pop_back();
        const std::size_t n = _queue.size();
        if (n == 0) {
            return top;
        }
        std::uint64_t* const q = _queue.data();
        std::size_t hole = 0;
        std::size_t child = 1;
        while (child + 1 < n) {
            child += q[child + 1] < q[child] ? 1 : 0;
            q[hole] = q[child];
            hole = child;
            child = 2 * hole + 1;
        }
        if (child < n) {
            q[hole] = q[child];
            hole = child;
        }
        Climb(q, hole, last);
        return top;
    }

    std::vector<Slot> slots_;
    std::uint32_t _stamp = 0;
    std::vector<std::uint64_t> _queue;
    std::uint64_t _held = kNone;
    std::unordered_map<const CellData*, Costs> others_;
    std::uint32_t _mapId = 0;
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
        path = CellPath::Make(node.cell, std::move(path), node.cost);
    }
    return path;
}

}  // namespace

float PathFinder::Distance(const CellData& cell1, const CellData& cell2) {
    return Length(cell1.i - cell2.i, cell1.j - cell2.j);
}

namespace {

// The search, one copy per kind of call, so the common one (no jump, no limit) carries neither test.
template <bool kJump, bool kLimited>
std::shared_ptr<const CellPath> Search(Scratch& scratch, const ServerUnit& unit, CellData* start,
                                       CellData* destination, std::int32_t maxLength) {
    // The map passability is asked on (the unit's level's, as GridUtils asks it).
    const CellMapData& unitMap = unit.GetLevelData().map;
    std::vector<Node>& nodes = scratch.nodes;
    const int destinationI = destination->i;
    const int destinationJ = destination->j;
    Costs& first = scratch.Of(start);
    first.queued = 0.0f;
    nodes.push_back({start, &first, -1, 0.0f});
    scratch.Enqueue(0.0f, 0);
    while (!scratch.Empty()) {
        const std::int32_t index = scratch.Dequeue();
        const Node p = nodes[static_cast<std::size_t>(index)];
        Costs& own = *p.costs;
        if (own.expanded <= p.cost) {
            continue;
        }
        const int pi = p.cell->i;
        const int pj = p.cell->j;
        if (pi == destinationI && pj == destinationJ) {
            return ToCellPath(scratch, index);
        }
        own.expanded = p.cost;
        for (CellData* n : p.cell->neighbours) {
            if (n == nullptr) {
                continue;
            }
            const int ni = n->i;
            const int nj = n->j;
            const float cost = p.cost + StepLength(pi - ni, pj - nj);
            // A path to a cell already queued (or expanded) at no higher cost would be skipped when
            // taken out: the cheaper one, with its lower or equal priority and earlier arrival,
            // leaves first and is expanded or returned, so this one is not queued at all. That
            // also rules out a cell already on p: each cell of p was queued at no higher cost.
            Costs& next = scratch.Of(n);
            if (next.queued <= cost) {
                continue;
            }
            if (!kJump && n != destination) {
                if (next.passage == Passage::Unknown) {
                    // CanUnitPassThroughCell, in line.
                    next.passage = GridUtils::IsCellAvailableForUnit(unitMap, n, unit, false)
                                       ? Passage::Open
                                       : Passage::Closed;
                }
                if (next.passage == Passage::Closed) {
                    continue;
                }
            }
            if (kLimited && std::ceil(cost) > static_cast<float>(maxLength)) {
                continue;
            }
            next.queued = cost;
            nodes.push_back({n, &next, index, cost});
            scratch.Enqueue(cost + Length(ni - destinationI, nj - destinationJ),
                            static_cast<std::int32_t>(nodes.size() - 1));
        }
    }
    return nullptr;
}

}  // namespace

std::shared_ptr<const CellPath> PathFinder::FindPath(const LevelData& level, const ServerUnit& unit,
                                                     CellData* start, CellData* destination, bool isJump,
                                                     std::int32_t maxLength) {
    if (start == nullptr || destination == nullptr || !GridUtils::CanUnitOccupyCell(destination, unit)) {
        return nullptr;
    }
    thread_local Scratch scratch;
    scratch.Begin(level.map);
    const bool limited = maxLength != NO_LIMIT;
    if (isJump) {
        return limited ? Search<true, true>(scratch, unit, start, destination, maxLength)
                       : Search<true, false>(scratch, unit, start, destination, maxLength);
    }
    return limited ? Search<false, true>(scratch, unit, start, destination, maxLength)
                   : Search<false, false>(scratch, unit, start, destination, maxLength);
}

}  // namespace BrasskeepServer::PathFind
