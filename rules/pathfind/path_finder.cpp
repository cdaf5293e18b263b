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

// The lowest costs at which a cell was expanded and queued in the current search. Whether the unit
// may pass a cell is not kept: the map's standing bytes answer it as fast.
struct Costs {
    float expanded = std::numeric_limits<float>::infinity();
    float queued = std::numeric_limits<float>::infinity();
};

// One path of the search: its last cell, the path it grew from (an index into the search's nodes)
// and its cost; sixteen bytes. Only the path that is returned becomes CellPath records.
struct Node {
    CellData* cell;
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

// A link of a map cell as a search read it from the cell's neighbour list: the linked cell's slot in
// the search's costs, the step's length, and the linked cell's row-major position in the grid
// (Availability's OUTSIDE when it lies outside), for the passability test without reading the cell. Kept
// between searches, with the list's version, so that a search reads only these twelve bytes per link and not
// the list or the linked cell until it queues a step; an edited list has another version and is read again.
// The map's cells live as long as the map and keep their positions, so the links of an unchanged list stay
// right. A link that names no cell leads to kNoCell, whose costs turn every step away. A cell linked to
// another map's cell has no links kept: its list is read afresh at every expansion (that cell may have died
// and another taken its address since).
struct Link {
    std::int32_t slot;
    float length;
    std::uint32_t at;
};

constexpr std::int32_t kNoCell = 0;

// The buffers of a search, kept per thread so that a search allocates nothing but its result once
// they have grown to the map. Cell costs live in a slot per cell of the map (its IndexInMap),
// valid for the search whose stamp it carries, so a new search resets nothing. The links are kept
// for the last few maps searched.
class Scratch {
  public:
    // Sixteen bytes, not twelve: a slot's address is then one shift of its index.
    struct alignas(16) Slot {
        std::uint32_t stamp = 0;
        Costs costs;
    };

    std::vector<Node> nodes;

    void Begin(const CellMapData& map) {
        if (++_stamp == 0) {  // wrapped: clear the stamps so none is taken for the new search's
            for (Slot& slot : slots_) {
                slot.stamp = 0;
            }
            _stamp = 1;
        }
        _mapId = map.Id();
        links_ = &LinksOfMap(map);
        if (slots_.size() < map.CellCount() + 1) {
            slots_.resize(map.CellCount() + 1);
        }
        if (links_->ranges.size() < map.CellCount() + 1) {
            links_->ranges.resize(map.CellCount() + 1, Range{});
            links_->cells.resize(map.CellCount() + 1, nullptr);
        }
        constexpr float kBelowAll = -std::numeric_limits<float>::infinity();
        slots_[kNoCell] = {_stamp, Costs{kBelowAll, kBelowAll}};
        others_.clear();
        nodes.clear();
        _queue.clear();
        _held = kNone;
    }

    std::uint32_t MapId() const { return _mapId; }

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

    // A cell of the searched map has its costs in slot IndexInMap + 1, after kNoCell's.
    static std::int32_t SlotOf(const CellData& cell) {
        return static_cast<std::int32_t>(cell.IndexInMap()) + 1;
    }

    // The costs of the searched map's cells by slot, for one search. A copy of the table's place
    // and stamp in the search's own variables: the compiler would otherwise read both again after
    // every store, which might be to either.
    struct SlotCosts {
        Slot* slots;
        std::uint32_t stamp;

        Costs& operator()(std::int32_t slot) const {
            Slot& s = slots[slot];
            if (s.stamp != stamp) {
                s = {stamp, Costs{}};
            }
            return s.costs;
        }
    };
    SlotCosts OfSlots() { return {slots_.data(), _stamp}; }

    // The queued cost of the searched map's first `count` cells by IndexInMap, infinity for a cell
    // this search did not reach.
    void CopyQueued(std::size_t count, std::vector<float>& costs) const {
        costs.resize(count);
        for (std::size_t k = 0; k < count; ++k) {
            const Slot& s = slots_[k + 1];
            costs[k] = s.stamp == _stamp ? s.costs.queued : std::numeric_limits<float>::infinity();
        }
    }

    // Keyed by the cell object: a cell the searched map does not own (linked from elsewhere) has
    // its costs in the side map.
    Costs& Of(const CellData* cell) {
        if (cell->MapId() == _mapId) {
            return OfSlots()(SlotOf(*cell));
        }
        return others_[cell];
    }

    // The links of the searched map's cell `from` in `slot`, one per neighbour (`count` of them), or
    // null when it links to another map's cell.
    [[gnu::always_inline]] const Link* LinksOf(std::int32_t slot, const CellData& from, std::size_t& count) {
        Range& range = links_->ranges[static_cast<std::size_t>(slot)];
        if (range.version != from.neighbours.Version()) {
            Relink(*links_, range, from);
        }
        count = range.count;
        return range.first == kRead ? nullptr : links_->links.data() + range.first;
    }

    // The searched map's cells by slot, for the slots its kept links lead to.
    CellData* const* LinkedCells() const { return links_->cells.data(); }

  private:
    // A cell's links in links_ as of its list's version; kUnread until its first expansion, kRead
    // when it links to another map's cell.
    struct Range {
        std::uint64_t version = ~std::uint64_t{0};  // one no list reaches
        std::uint32_t first = kUnread;
        std::uint32_t count = 0;
    };
    static constexpr std::uint32_t kUnread = ~std::uint32_t{0};
    static constexpr std::uint32_t kRead = kUnread - 1;

    // The links of one map's cells, by slot.
    struct MapLinks {
        std::uint32_t mapId = 0;
        int numI = 0;  // the grid the links' positions are in
        int numJ = 0;
        std::uint64_t lastUse = 0;
        std::vector<Range> ranges;
        std::vector<Link> links;
        // The cell in each slot that a link leads to, written with the link: one flat table for the
        // step's cell, instead of the linking cell's list.
        std::vector<CellData*> cells;
        std::size_t live = 0;  // links that a range still names

        void Forget() {
            std::fill(ranges.begin(), ranges.end(), Range{});
            links.clear();
            live = 0;
        }
    };

    // A few maps' links are kept, so that searches on a level and on its replica in turn (the
    // server's and the client's, on one thread) do not read each other's links away; the map
    // searched least recently makes room.
    MapLinks& LinksOfMap(const CellMapData& map) {
        const std::uint32_t mapId = map.Id();
        const int numI = map.IsBuilt() ? map.cellNumI : 0;
        const int numJ = map.IsBuilt() ? map.cellNumJ : 0;
        if (links_ != nullptr && links_->mapId == mapId && links_->numI == numI && links_->numJ == numJ) {
            links_->lastUse = ++_uses;  // the map searched last, searched again
            return *links_;
        }
        MapLinks* chosen = &maps_[0];
        for (MapLinks& kept : maps_) {
            if (kept.mapId == mapId) {
                chosen = &kept;
                break;
            }
            if (kept.lastUse < chosen->lastUse) {
                chosen = &kept;
            }
        }
        if (chosen->mapId != mapId || chosen->numI != numI || chosen->numJ != numJ) {
            chosen->mapId = mapId;
            chosen->numI = numI;
            chosen->numJ = numJ;
            chosen->Forget();
        }
        chosen->lastUse = ++_uses;
        return *chosen;
    }

    // A changed list gets a new range; the old one is dropped, and all of them once the dropped
    // ones outgrow the live ones.
    [[gnu::noinline]] void Relink(MapLinks& map, Range& range, const CellData& from) const {
        map.live -= range.count;
        const std::size_t count = from.neighbours.size();
        if (map.links.size() + count > 2 * map.live + 4096) {
            map.Forget();
        }
        range = {from.neighbours.Version(), static_cast<std::uint32_t>(map.links.size()),
                 static_cast<std::uint32_t>(count)};
        map.live += count;
        for (CellData* to : from.neighbours) {
            if (to == nullptr) {
                map.links.push_back({kNoCell, 0.0f, 0});
            } else if (to->MapId() == _mapId) {
                std::uint32_t at = GridUtils::Availability<ServerUnit>::OUTSIDE;
                if (static_cast<unsigned>(to->i) < static_cast<unsigned>(map.numI) &&
                    static_cast<unsigned>(to->j) < static_cast<unsigned>(map.numJ)) {
                    at = static_cast<std::uint32_t>(to->i * map.numJ + to->j);
                }
                map.links.push_back({SlotOf(*to), StepLength(from.i - to->i, from.j - to->j), at});
                map.cells[static_cast<std::size_t>(map.links.back().slot)] = to;
            } else {
                map.links.resize(range.first);
                map.live -= count;
                range.first = kRead;
                range.count = 0;
                return;
            }
        }
    }

    // No key is all ones: indices stay below 2^31.
    static constexpr std::uint64_t kNone = ~std::uint64_t{0};

    // A 4-ary heap: half the levels of a binary one. Pushes mostly stop at once (a new path is
    // rarely better than what is queued), and a pop moves the hole to a leaf by the smallest
    // child, chosen without a branch, before the last key climbs back (mostly not at all).
    static constexpr std::size_t kArity = 4;

    void Push(std::uint64_t key) {
        _queue.push_back(key);
        Climb(_queue.data(), _queue.size() - 1, key);
    }

    // Puts `key` in the hole at `at` or above it.
    static void Climb(std::uint64_t* q, std::size_t at, std::uint64_t key) {
        while (at > 0) {
            const std::size_t parent = (at - 1) / kArity;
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
        while (child + 3 < n) {  // four children
            const std::size_t a = child + (q[child + 1] < q[child] ? 1 : 0);
            const std::size_t b = child + 2 + (q[child + 3] < q[child + 2] ? 1 : 0);
            const std::size_t smallest = q[b] < q[a] ? b : a;
            q[hole] = q[smallest];
            hole = smallest;
            child = kArity * hole + 1;
        }
        if (child < n) {  // the last one to three children, all leaves
            std::size_t smallest = child;
            for (std::size_t c = child + 1; c < n; ++c) {
                smallest = q[c] < q[smallest] ? c : smallest;
            }
            q[hole] = q[smallest];
            hole = smallest;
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
    std::array<MapLinks, 4> maps_;
    std::uint64_t _uses = 0;
    MapLinks* links_ = nullptr;  // the searched map's
};

Scratch& ThreadScratch() {
    thread_local Scratch scratch;
    return scratch;
}

// The path in one block, its records from the last step back to the start.
std::shared_ptr<const CellPath> ToCellPath(const Scratch& scratch, std::int32_t last) {
    const Node* const nodes = scratch.nodes.data();
    std::size_t length = 0;
    for (std::int32_t k = last; k >= 0; k = nodes[k].previous) {
        ++length;
    }
    std::int32_t at = last;
    return CellPath::Chain(length, [&](CellData*& cell, float& cost) {
        const Node& node = nodes[at];
        cell = node.cell;
        cost = node.cost;
        at = node.previous;
    });
}

}  // namespace

namespace {

// The search, one copy per kind of call, so the common one (no jump, no limit, a unit whose square has
// a standing byte) carries none of those tests. canPass is CanUnitPassThroughCell on the unit's
// level's map.
template <bool kJump, bool kLimited, bool kBytes>
std::shared_ptr<const CellPath> Search(Scratch& scratch, const GridUtils::Availability<ServerUnit>& canPass,
                                       CellData* start, CellData* destination, std::int32_t maxLength) {
    std::vector<Node>& nodes = scratch.nodes;
    const Scratch::SlotCosts slotCosts = scratch.OfSlots();
    const int destinationI = destination->i;
    const int destinationJ = destination->j;
    Costs& first = scratch.Of(start);
    first.queued = 0.0f;
    nodes.push_back({start, -1, 0.0f});
    scratch.Enqueue(0.0f, 0);
    std::int32_t queued = 1;  // nodes.size(), counted: the division by a Node's size is dearer
    while (!scratch.Empty()) {
        const std::int32_t index = scratch.Dequeue();
        const Node p = nodes[static_cast<std::size_t>(index)];
        const bool ownMap = p.cell->MapId() == scratch.MapId();
        Costs& own = ownMap ? slotCosts(Scratch::SlotOf(*p.cell)) : scratch.Of(p.cell);
        if (own.expanded <= p.cost) {
            continue;
        }
        const int pi = p.cell->i;
        const int pj = p.cell->j;
        if (pi == destinationI && pj == destinationJ) {
            return ToCellPath(scratch, index);
        }
        own.expanded = p.cost;
        // A path to a cell already queued (or expanded) at no higher cost would be skipped when taken
        // out: the cheaper one, with its lower or equal priority and earlier arrival, leaves first
        // and is expanded or returned, so it is not queued at all (each loop below tests that
        // first). That also rules out a cell already on p: each cell of p was queued at no higher
        // cost. The rest of the step to n at `cost`, whose costs are `next`:
        const auto consider = [&](CellData* n, Costs& next, float cost, const auto& passes) {
            if (!kJump && n != destination && !passes()) {
                return;
            }
            if (kLimited && std::ceil(cost) > static_cast<float>(maxLength)) {
                return;
            }
            next.queued = cost;
            nodes.push_back({n, index, cost});
            scratch.Enqueue(cost + Length(n->i - destinationI, n->j - destinationJ), queued++);
        };
        const NeighbourList& around = p.cell->neighbours;
        if (ownMap) {
            std::size_t count = 0;
            if (const Link* const links = scratch.LinksOf(Scratch::SlotOf(*p.cell), *p.cell, count)) {
                CellData* const* const cells = scratch.LinkedCells();
                for (const Link* l = links; l != links + count; ++l) {
                    const Link link = *l;
                    Costs& next = slotCosts(link.slot);
                    const float cost = p.cost + link.length;
                    if (next.queued > cost) {
                        CellData* const n = cells[link.slot];
                        consider(n, next, cost, [&] {
                            if constexpr (kBytes) {
                                return canPass.AtByteSlot(link.at, *n);
                            } else {
                                return canPass(*n);
                            }
                        });
                    }
                }
                continue;
            }
        }
        for (CellData* n : around) {
            if (n == nullptr) {
                continue;
            }
            Costs& next = scratch.Of(n);
            const float cost = p.cost + StepLength(pi - n->i, pj - n->j);
            if (next.queued > cost) {
                consider(n, next, cost, [&] { return canPass(*n); });
            }
        }
    }
    return nullptr;
}

// Search<false, false> without a destination: every cell reached, each at the least cost of a path
// there that crosses only cells the unit may pass. Such a cell is queued at that cost; one it may
// not pass is only costed, as a destination would be. It stops before expanding a cell that costs
// more than `horizon`, answering that cost in `frontier` (infinity when it reached everything):
// every path to a cell it did not settle passes a queued cell, so costs at least that much. False
// when a cell links to another map's.
bool Flood(Scratch& scratch, const ServerUnit& unit, CellData* start, float horizon, float& frontier) {
    frontier = std::numeric_limits<float>::infinity();
    const GridUtils::Availability<ServerUnit> canPass(unit.GetLevelData().map, unit, false);
    std::vector<Node>& nodes = scratch.nodes;
    const Scratch::SlotCosts slotCosts = scratch.OfSlots();
    slotCosts(Scratch::SlotOf(*start)).queued = 0.0f;
    nodes.push_back({start, -1, 0.0f});
    scratch.Enqueue(0.0f, 0);
    std::int32_t queued = 1;
    CellData* const* const cells = scratch.LinkedCells();
    while (!scratch.Empty()) {
        const std::int32_t index = scratch.Dequeue();
        const Node p = nodes[static_cast<std::size_t>(index)];
        Costs& own = slotCosts(Scratch::SlotOf(*p.cell));
        if (own.expanded <= p.cost) {
            continue;
        }
        if (p.cost > horizon) {
            frontier = p.cost;
            return true;
        }
        own.expanded = p.cost;
        std::size_t count = 0;
        const Link* const links = scratch.LinksOf(Scratch::SlotOf(*p.cell), *p.cell, count);
        if (links == nullptr) {
            return false;
        }
        for (std::size_t k = 0; k < count; ++k) {
            const Link link = links[k];
            Costs& next = slotCosts(link.slot);
            const float cost = p.cost + link.length;
            if (next.queued <= cost) {
                continue;
            }
            next.queued = cost;
            CellData* const n = cells[link.slot];
            if (canPass.AtSlot(link.at, *n)) {
                nodes.push_back({n, index, cost});
                scratch.Enqueue(cost, queued++);
            }
        }
    }
    return true;
}

}  // namespace

bool PathFinder::LeastCosts(const LevelData& level, const ServerUnit& unit, CellData* start,
                            std::vector<float>& costs, float horizon) {
    costs.clear();
    const CellMapData& map = level.map;
    if (start == nullptr || start->MapId() != map.Id() || map.OutOfMap(start)) {
        return false;
    }
    // A search ends on the first cell at the destination's position: with a second cell at a
    // position (one displaced from the grid) a cell's cost would not be its position's.
    const auto placed = static_cast<std::size_t>(
        std::ranges::count_if(map.Slots(), [](const CellData* cell) { return cell != nullptr; }));
    if (placed != map.CellCount()) {
        return false;
    }
    Scratch& scratch = ThreadScratch();
    scratch.Begin(map);
    float frontier = 0.0f;
    if (!Flood(scratch, unit, start, horizon, frontier)) {
        return false;
    }
    scratch.CopyQueued(map.CellCount(), costs);
    if (frontier != std::numeric_limits<float>::infinity()) {
        for (float& cost : costs) {
            cost = std::min(cost, frontier);
        }
    }
    return true;
}

std::shared_ptr<const CellPath> PathFinder::FindPath(const LevelData& level, const ServerUnit& unit,
                                                     CellData* start, CellData* destination, bool isJump,
                                                     std::int32_t maxLength) {
    if (start == nullptr || destination == nullptr || !GridUtils::CanUnitOccupyCell(destination, unit)) {
        return nullptr;
    }
    Scratch& scratch = ThreadScratch();
    scratch.Begin(level.map);
    const bool limited = maxLength != NO_LIMIT;
    const GridUtils::Availability<ServerUnit> canPass(unit.GetLevelData().map, unit, false);
    if (isJump) {  // passes anything: the bytes are never asked
        return limited ? Search<true, true, false>(scratch, canPass, start, destination, maxLength)
                       : Search<true, false, false>(scratch, canPass, start, destination, maxLength);
    }
    if (canPass.HasBytes()) {
        return limited ? Search<false, true, true>(scratch, canPass, start, destination, maxLength)
                       : Search<false, false, true>(scratch, canPass, start, destination, maxLength);
    }
    return limited ? Search<false, true, false>(scratch, canPass, start, destination, maxLength)
                   : Search<false, false, false>(scratch, canPass, start, destination, maxLength);
}

}  // namespace BrasskeepServer::PathFind
