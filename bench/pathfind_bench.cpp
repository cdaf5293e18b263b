// FindPath against a plain textbook A* (binary heap, closed array, g-scores by grid slot) on the
// same grids: the packaged 32 x 32 level "coal_yards" and a generated 64 x 64 grid with about one
// cell in four blocked, eight-way links. Each run finds the paths between a fixed set of reachable
// cell pairs; before timing, both searches must agree on every path's cost.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <queue>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_levels.h"
#include "foundation/gamedata/battle/unit_data.h"
#include "rules/cells/grid_utils.h"
#include "rules/level/level_data.h"
#include "rules/pathfind/path_finder.h"

namespace {

using BrasskeepServer::CellData;
using BrasskeepServer::LevelData;
using BrasskeepServer::ServerUnit;
using BrasskeepServer::PathFind::PathFinder;

struct Grid {
    std::unique_ptr<LevelData> level;
    ServerUnit* mover = nullptr;
    std::vector<std::pair<CellData*, CellData*>> pairs;
};

// The textbook search: f = g + straight-line distance, a binary heap, a closed flag and the best g
// per slot. Passability is the rules' own test, so both searches answer the same question.
float TextbookAStar(const LevelData& level, const ServerUnit& unit, const CellData* start,
                    const CellData* goal) {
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
                (n != goal && !BrasskeepServer::GridUtils::CanUnitPassThroughCell(n, unit))) {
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

void Finish(Grid& grid, int wantedPairs, unsigned seed) {
    BrasskeepServer::GameData::UnitData data;
    data.id = 1;
    data.health = 10;
    data.maxHealthCoeff2 = 1.0f;
    grid.mover = grid.level->CreateUnit(0, data, 0, 1, ServerUnit::PLAYER_DECK_ID);
    std::vector<CellData*> free;
    for (int i = 0; i < grid.level->map.cellNumI; ++i) {
        for (int j = 0; j < grid.level->map.cellNumJ; ++j) {
            CellData* cell = grid.level->GetCell(i, j);
            if (cell != nullptr && !cell->IsBusy()) {
                free.push_back(cell);
            }
        }
    }
    std::mt19937 random(seed);  // benchmark layout only, not game randomness
    std::uniform_int_distribution<std::size_t> pick(0, free.size() - 1);
    while (static_cast<int>(grid.pairs.size()) < wantedPairs) {
        CellData* a = free[pick(random)];
        CellData* b = free[pick(random)];
        grid.mover->SetCell(a);
        const float textbook = TextbookAStar(*grid.level, *grid.mover, a, b);
        const auto path = PathFinder::FindPath(*grid.level, *grid.mover, a, b, false, -1);
        if ((textbook < 0.0f) != (path == nullptr)) {
            throw std::logic_error("the searches disagree on reachability");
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

Grid& CoalYards() {
    static Grid grid = [] {
        Grid g;
        g.level = BrasskeepBench::LoadPackagedLevel("coal_yards", true);
        Finish(g, 64, 11);
        return g;
    }();
    return grid;
}

Grid& Generated64() {
    static Grid grid = [] {
        Grid g;
        g.level = BrasskeepBench::GeneratedLevel(true);
        Finish(g, 64, 13);
        return g;
    }();
    return grid;
}

template <Grid& (*Make)()>
void BM_FindPath(benchmark::State& state) {
    Grid& grid = Make();
    for (auto _ : state) {
        for (const auto& [a, b] : grid.pairs) {
            grid.mover->SetCell(a);
            benchmark::DoNotOptimize(PathFinder::FindPath(*grid.level, *grid.mover, a, b, false, -1));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(grid.pairs.size()));
}

template <Grid& (*Make)()>
void BM_TextbookAStar(benchmark::State& state) {
    Grid& grid = Make();
    for (auto _ : state) {
        for (const auto& [a, b] : grid.pairs) {
            grid.mover->SetCell(a);
            benchmark::DoNotOptimize(TextbookAStar(*grid.level, *grid.mover, a, b));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(grid.pairs.size()));
}

BENCHMARK(BM_FindPath<CoalYards>)->Name("FindPath/coal_yards_32x32");
BENCHMARK(BM_TextbookAStar<CoalYards>)->Name("TextbookAStar/coal_yards_32x32");
BENCHMARK(BM_FindPath<Generated64>)->Name("FindPath/generated_64x64");
BENCHMARK(BM_TextbookAStar<Generated64>)->Name("TextbookAStar/generated_64x64");

}  // namespace
