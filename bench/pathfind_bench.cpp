// FindPath against three A* searches on the same grids: the packaged 32 x 32 level "coal_yards" and
// generated grids with about one cell in four blocked, eight-way links, each for a mover of size 1
// and one of size 2. Each run finds the paths between a fixed set of reachable cell
// pairs (long routes only).
//
// - Textbook: f = g + straight-line distance, std::priority_queue, a closed flag and the best g
//   per slot, a vector per search. Before timing it must agree with FindPath on every cost.
// - Tuned: the same search order as FindPath on structures built for speed once per grid (the
//   cells' links as one flat array in link order with their costs, per-cell state reset by a
//   generation stamp, a 4-ary heap of packed keys, first in first out on equal priority, early exit,
//   the path written into a reused vector). Before timing it must return exactly FindPath's cells.
//
// - Flat: the tuned search on a flat byte per cell telling whether the mover may pass it, built
//   from one availability byte per grid slot (the rules' own covered-cell test) and the mover's
//   square before the searches (it is the same for all of them), and the smallest key queued since
//   the last dequeue held in front of the heap.
//   Before timing it must return exactly FindPath's cells.
//
// Textbook and tuned ask the rules' own passability test once per cell and search, so all four
// answer the same question; before timing, that test must not allocate for any cell and either
// mover. Grids: also generated 128 x 128 and 256 x 256 ones.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <queue>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_levels.h"
#include "bench/bench_support.h"
#include "foundation/gamedata/battle/unit_data.h"
#include "foundation/io/binary_reader.h"
#include "rules/cells/grid_utils.h"
#include "rules/level/level_data.h"
#include "rules/pathfind/path_finder.h"

namespace {

using BrasskeepServer::CellData;
using BrasskeepServer::GridUtils;
using BrasskeepServer::LevelData;
using BrasskeepServer::ServerUnit;
using BrasskeepServer::PathFind::PathFinder;

float TextbookAStar(const LevelData& level, const ServerUnit& unit, const CellData* start,
                    const CellData* goal) {
    if (!GridUtils::CanUnitOccupyCell(goal, unit)) {
        return -1.0f;
    }
    const int numJ = level.map.cellNumJ;
    const auto slot = [numJ](const CellData* c) { return static_cast<std::size_t>(c->i * numJ + c->j); };
    const std::size_t slots = static_cast<std::size_t>(level.map.cellNumI * numJ);
    std::vector<float> g(slots, INFINITY);
    std::vector<char> closed(slots, 0);
    using Entry = std::pair<float, const CellData*>;
    const auto later = [](const Entry& a, const Entry& b) { return a.first > b.first; };
    std::priority_queue<Entry, std::vector<Entry>, decltype(later)> open(later);
    g[slot(start)] = 0.0f;
    open.push({PathFinder::Distance(*start, *goal), start});
    while (!open.empty()) {
        const CellData* cell = open.top().second;
        open.pop();
        if (closed[slot(cell)]) {
            continue;
        }
        if (cell == goal) {
            return g[slot(cell)];
        }
        closed[slot(cell)] = 1;
        for (const CellData* n : cell->neighbours) {
            if (n == nullptr || closed[slot(n)] ||
                (n != goal && !GridUtils::CanUnitPassThroughCell(n, unit))) {
                continue;
            }
            const float cost = g[slot(cell)] + PathFinder::Distance(*cell, *n);
            if (cost < g[slot(n)]) {
                g[slot(n)] = cost;
                open.push({cost + PathFinder::Distance(*n, *goal), n});
            }
        }
    }
    return -1.0f;
}

// Flat: the passage bytes built before the searches and the smallest new key held in front of the
// heap; otherwise the rules' test asked once per cell and search.
template <bool Flat>
class AStar {
  public:
    explicit AStar(const LevelData& level) : numJ_(level.map.cellNumJ) {
        const int numI = level.map.cellNumI;
        cells_.assign(static_cast<std::size_t>(numI * numJ_), nullptr);
        state_.resize(cells_.size());
        first_.assign(cells_.size() + 1, 0);
        for (int i = 0; i < numI; ++i) {
            for (int j = 0; j < numJ_; ++j) {
                cells_[Index(i, j)] = level.map.GetCellData(i, j);
            }
        }
        for (std::size_t k = 0; k < cells_.size(); ++k) {
            first_[k] = static_cast<std::int32_t>(links_.size());
            if (cells_[k] == nullptr) {
                continue;
            }
            for (const CellData* n : cells_[k]->neighbours) {
                if (n == nullptr) {
                    continue;
                }
                if (cells_[Index(n->i, n->j)] != n) {
                    throw std::logic_error("a link to a cell the grid does not hold");
                }
                links_.push_back(
                    {static_cast<std::int32_t>(Index(n->i, n->j)), PathFinder::Distance(*cells_[k], *n)});
            }
        }
        first_.back() = static_cast<std::int32_t>(links_.size());
    }

    // The passage byte of every slot for the mover: each slot's covered cell available (the rules'
    // test for a covered cell), then the mover's whole square, row by row. Where the mover stands
    // does not change it (its own cells are open to it), so one build serves every search on the
    // unchanged grid: it is made before the searches, not timed with them.
    void BuildPassage(const ServerUnit& unit) {
        const std::size_t n = cells_.size();
        available_.resize(n);
        passage_.resize(n);
        for (std::size_t k = 0; k < n; ++k) {
            available_[k] = GridUtils::IsCoveredCellAvailable(cells_[k], unit, false) ? 1 : 0;
        }
        const int size = unit.size;
        const int numI = static_cast<int>(n) / numJ_;
        for (int i = 0; i < numI; ++i) {
            for (int j = 0; j < numJ_; ++j) {
                std::uint8_t open = i + size <= numI && j + size <= numJ_ ? 1 : 0;
                for (int di = 0; di < size && open != 0; ++di) {
                    const std::uint8_t* row = &available_[Index(i + di, j)];
                    for (int dj = 0; dj < size; ++dj) {
                        open &= row[dj];
                    }
                }
                passage_[Index(i, j)] = open;
            }
        }
    }

    // The cells from start to goal, or none.
    void Find(const ServerUnit& unit, const CellData* start, const CellData* goal,
              std::vector<CellData*>& path) {
        path.clear();
        if (!GridUtils::CanUnitOccupyCell(goal, unit)) {
            return;
        }
        held_ = NONE;
        if (++stamp_ == 0) {  // wrapped: every stamp is stale
            for (State& s : state_) {
                s.stamp = 0;
            }
            stamp_ = 1;
        }
        nodes_.clear();
        heap_.clear();
        const std::int32_t target = static_cast<std::int32_t>(Index(goal->i, goal->j));
        const auto startIndex = static_cast<std::int32_t>(Index(start->i, start->j));
        Fresh(startIndex).queued = 0.0f;
        nodes_.push_back({startIndex, -1, 0.0f});
        Push(0.0f, 0);
        while ((Flat && held_ != NONE) || !heap_.empty()) {
            const std::int32_t nodeIndex = Pop();
            const Node node = nodes_[static_cast<std::size_t>(nodeIndex)];
            State& own = Fresh(node.cell);
            if (own.expanded <= node.cost) {
                continue;
            }
            if (node.cell == target) {
                for (std::int32_t k = nodeIndex; k >= 0; k = nodes_[static_cast<std::size_t>(k)].previous) {
                    path.push_back(
                        cells_[static_cast<std::size_t>(nodes_[static_cast<std::size_t>(k)].cell)]);
                }
                std::reverse(path.begin(), path.end());
                return;
            }
            own.expanded = node.cost;
            const std::int32_t end = first_[static_cast<std::size_t>(node.cell) + 1];
            for (std::int32_t l = first_[static_cast<std::size_t>(node.cell)]; l < end; ++l) {
                const Link link = links_[static_cast<std::size_t>(l)];
                const float cost = node.cost + link.cost;
                State& next = Fresh(link.to);
                if (next.queued <= cost) {
                    continue;
                }
                if constexpr (Flat) {
                    if (link.to != target && passage_[static_cast<std::size_t>(link.to)] == 0) {
                        continue;
                    }
                } else if (link.to != target) {
                    if (next.passage == 0) {
                        next.passage =
                            GridUtils::CanUnitPassThroughCell(cells_[static_cast<std::size_t>(link.to)], unit)
                                ? 1
                                : 2;
                    }
                    if (next.passage == 2) {
                        continue;
                    }
                }
                next.queued = cost;
                const CellData* n = cells_[static_cast<std::size_t>(link.to)];
                const int di = n->i - goal->i;
                const int dj = n->j - goal->j;
                nodes_.push_back({link.to, nodeIndex, cost});
                Push(cost + std::sqrt(static_cast<float>(di * di + dj * dj)),
                     static_cast<std::int32_t>(nodes_.size() - 1));
            }
        }
    }

  private:
    struct Link {
        std::int32_t to;
        float cost;
    };
    struct State {
        std::uint32_t stamp = 0;
        std::uint8_t passage = 0;  // unknown, open, closed
        float expanded = 0.0f;
        float queued = 0.0f;
    };
    struct Node {
        std::int32_t cell;
        std::int32_t previous;
        float cost;
    };

    std::size_t Index(int i, int j) const { return static_cast<std::size_t>(i * numJ_ + j); }

    State& Fresh(std::int32_t cell) {
        State& s = state_[static_cast<std::size_t>(cell)];
        if (s.stamp != stamp_) {
            s = {stamp_, 0, INFINITY, INFINITY};
        }
        return s;
    }

    // With Flat the smallest key since the last Pop waits in held_, outside the heap: mostly the
    // next one out.
    void Push(float priority, std::int32_t node) {
        std::uint64_t key =
            std::uint64_t{std::bit_cast<std::uint32_t>(priority)} << 32 | static_cast<std::uint32_t>(node);
        if constexpr (Flat) {
            if (key < held_) {
                std::swap(key, held_);
                if (key == NONE) {
                    return;
                }
            }
        }
        std::size_t i = heap_.size();
        heap_.push_back(key);
        while (i > 0) {
            const std::size_t parent = (i - 1) / 4;
            if (heap_[parent] <= key) {
                break;
            }
            heap_[i] = heap_[parent];
            i = parent;
        }
        heap_[i] = key;
    }

    std::int32_t Pop() {
        if constexpr (Flat) {
            if (held_ != NONE && (heap_.empty() || held_ < heap_.front())) {
                const std::uint64_t top = held_;
                held_ = NONE;
                return static_cast<std::int32_t>(top & 0xFFFFFFFFu);
            }
        }
        const std::uint64_t top = heap_.front();
        const std::uint64_t last = heap_.back();
        heap_.pop_back();
        const std::size_t n = heap_.size();
        if (n > 0) {
            std::size_t i = 0;
            for (;;) {
                const std::size_t first = 4 * i + 1;
                if (first >= n) {
                    break;
                }
                std::size_t best = first;
                const std::size_t end = std::min(first + 4, n);
                for (std::size_t c = first + 1; c < end; ++c) {
                    if (heap_[c] < heap_[best]) {
                        best = c;
                    }
                }
                if (heap_[best] >= last) {
                    break;
                }
                heap_[i] = heap_[best];
                i = best;
            }
            heap_[i] = last;
        }
        return static_cast<std::int32_t>(top & 0xFFFFFFFFu);
    }

    int numJ_;
    std::vector<CellData*> cells_;
    std::vector<std::int32_t> first_;
    std::vector<Link> links_;
    std::vector<State> state_;
    std::uint32_t stamp_ = 0;
    std::vector<Node> nodes_;
    std::vector<std::uint64_t> heap_;
    static constexpr std::uint64_t NONE = ~std::uint64_t{0};
    std::uint64_t held_ = NONE;  // stays NONE without Flat
    std::vector<std::uint8_t> available_;
    std::vector<std::uint8_t> passage_;
};

using TunedAStar = AStar<false>;
using FlatAStar = AStar<true>;

struct Grid {
    std::unique_ptr<LevelData> level;
    ServerUnit* mover = nullptr;
    std::vector<std::pair<CellData*, CellData*>> pairs;
    std::unique_ptr<TunedAStar> tuned;
    std::unique_ptr<FlatAStar> flat;
};

void RequireAllocationFreePassability(const Grid& grid) {
    for (int i = 0; i < grid.level->map.cellNumI; ++i) {
        for (int j = 0; j < grid.level->map.cellNumJ; ++j) {
            const CellData* cell = grid.level->GetCell(i, j);
            const std::uint64_t before = BenchSupport::Allocations();
            benchmark::DoNotOptimize(GridUtils::CanUnitPassThroughCell(cell, *grid.mover));
            benchmark::DoNotOptimize(GridUtils::CanUnitOccupyCell(cell, *grid.mover));
            if (BenchSupport::Allocations() != before) {
                throw std::logic_error("asking a cell's passability allocates, unit size " +
                                       std::to_string(grid.mover->size));
            }
        }
    }
}

void Finish(Grid& grid, int moverSize, int wantedPairs, unsigned seed) {
    BrasskeepServer::GameData::UnitData data;
    data.id = 1;
    data.health = 10;
    data.maxHealthCoeff2 = 1.0f;
    data.size = moverSize;
    grid.mover = grid.level->CreateUnit(0, data, 0, 1, ServerUnit::PLAYER_DECK_ID);
    grid.tuned = std::make_unique<TunedAStar>(*grid.level);
    grid.flat = std::make_unique<FlatAStar>(*grid.level);
    grid.flat->BuildPassage(*grid.mover);
    RequireAllocationFreePassability(grid);
    std::vector<CellData*> free;
    for (int i = 0; i < grid.level->map.cellNumI; ++i) {
        for (int j = 0; j < grid.level->map.cellNumJ; ++j) {
            CellData* cell = grid.level->GetCell(i, j);
            if (cell != nullptr && GridUtils::CanUnitOccupyCell(cell, *grid.mover)) {
                free.push_back(cell);
            }
        }
    }
    std::mt19937 random(seed);  // benchmark layout only, not game randomness
    std::uniform_int_distribution<std::size_t> pick(0, free.size() - 1);
    std::vector<CellData*> tunedPath;
    std::vector<CellData*> flatPath;
    while (static_cast<int>(grid.pairs.size()) < wantedPairs) {
        CellData* a = free[pick(random)];
        CellData* b = free[pick(random)];
        grid.mover->SetCell(a);
        const float textbook = TextbookAStar(*grid.level, *grid.mover, a, b);
        const auto path = PathFinder::FindPath(*grid.level, *grid.mover, a, b, false, -1);
        grid.tuned->Find(*grid.mover, a, b, tunedPath);
        grid.flat->Find(*grid.mover, a, b, flatPath);
        if ((textbook < 0.0f) != (path == nullptr)) {
            throw std::logic_error("the textbook search disagrees on reachability");
        }
        if (path == nullptr ? !tunedPath.empty() : path->GetCells() != tunedPath) {
            throw std::logic_error("the tuned search returns other cells");
        }
        if (path == nullptr ? !flatPath.empty() : path->GetCells() != flatPath) {
            throw std::logic_error("the flat search returns other cells");
        }
        if (path == nullptr || PathFinder::Distance(*a, *b) < 8.0f) {
            continue;  // long routes only
        }
        if (std::fabs(textbook - path->GetTotalCost()) > 1e-3f) {
            throw std::logic_error("path lengths differ: " + std::to_string(textbook) + " vs " +
                                   std::to_string(path->GetTotalCost()));
        }
        grid.pairs.emplace_back(a, b);
    }
}

std::unique_ptr<Grid> CoalYards(int moverSize) {
    auto grid = std::make_unique<Grid>();
    grid->level = BrasskeepBench::LoadPackagedLevel("coal_yards", true);
    Finish(*grid, moverSize, 64, 11);
    return grid;
}

template <int N>
std::unique_ptr<Grid> Generated(int moverSize) {
    auto grid = std::make_unique<Grid>();
    grid->level = BrasskeepBench::GeneratedLevel(true, N);
    Finish(*grid, moverSize, 64, 13);
    return grid;
}

// Each grid is built once, on first use, and shared by its three contenders.
template <std::unique_ptr<Grid> (*Make)(int), int Size>
Grid* Shared() {
    static const std::unique_ptr<Grid> grid = Make(Size);
    return grid.get();
}

template <std::unique_ptr<Grid> (*Make)(int), int Size>
void RegisterGrid(const std::string& name) {
    const std::string suffix = "/" + name + "/size" + std::to_string(Size);
    BenchSupport::Register("FindPath" + suffix, &Shared<Make, Size>, [](Grid* grid) {
        for (const auto& [a, b] : grid->pairs) {
            grid->mover->SetCell(a);
            benchmark::DoNotOptimize(PathFinder::FindPath(*grid->level, *grid->mover, a, b, false, -1));
        }
        return static_cast<std::int64_t>(grid->pairs.size());
    });
    BenchSupport::Register("TunedAStar" + suffix, &Shared<Make, Size>, [](Grid* grid) {
        thread_local std::vector<CellData*> path;
        for (const auto& [a, b] : grid->pairs) {
            grid->mover->SetCell(a);
            grid->tuned->Find(*grid->mover, a, b, path);
            benchmark::DoNotOptimize(path.data());
        }
        return static_cast<std::int64_t>(grid->pairs.size());
    });
    BenchSupport::Register("FlatAStar" + suffix, &Shared<Make, Size>, [](Grid* grid) {
        thread_local std::vector<CellData*> path;
        for (const auto& [a, b] : grid->pairs) {
            grid->mover->SetCell(a);
            grid->flat->Find(*grid->mover, a, b, path);
            benchmark::DoNotOptimize(path.data());
        }
        return static_cast<std::int64_t>(grid->pairs.size());
    });
    BenchSupport::Register("TextbookAStar" + suffix, &Shared<Make, Size>, [](Grid* grid) {
        for (const auto& [a, b] : grid->pairs) {
            grid->mover->SetCell(a);
            benchmark::DoNotOptimize(TextbookAStar(*grid->level, *grid->mover, a, b));
        }
        return static_cast<std::int64_t>(grid->pairs.size());
    });
}

const bool registered = [] {
    RegisterGrid<CoalYards, 1>("coal_yards_32x32");
    RegisterGrid<CoalYards, 2>("coal_yards_32x32");
    RegisterGrid<Generated<64>, 1>("generated_64x64");
    RegisterGrid<Generated<64>, 2>("generated_64x64");
    RegisterGrid<Generated<128>, 1>("generated_128x128");
    RegisterGrid<Generated<128>, 2>("generated_128x128");
    RegisterGrid<Generated<256>, 1>("generated_256x256");
    RegisterGrid<Generated<256>, 2>("generated_256x256");
    return true;
}();

}  // namespace
