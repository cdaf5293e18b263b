// Line of fire from one cell to every cell within range 16 on a 40 x 40 map with scattered full
// cover, the work of one target search of a long-range card. Reports traces per second.

#include <benchmark/benchmark.h>

#include <memory>
#include <utility>
#include <vector>

#include "rules/cells/bullet_tracer.h"
#include "rules/cells/cell_map_data.h"

namespace {

using BrasskeepServer::BulletTracer;
using BrasskeepServer::CellData;
using BrasskeepServer::CellMapData;
using BrasskeepServer::CoverType;

constexpr int SIZE = 40;
constexpr int CENTRE = 20;
constexpr int RANGE = 16;

void BuildMap(CellMapData& map) {
    map.Build(SIZE, SIZE);
    for (int i = 0; i < SIZE; ++i) {
        for (int j = 0; j < SIZE; ++j) {
            auto cell = std::make_unique<CellData>(i, j);
            // A fixed scatter of walls, about one cell in seven.
            if ((i * 7 + j * 13) % 7 == 0 && !(i == CENTRE && j == CENTRE)) {
                cell->SetCoverType(CoverType::Full);
            }
            map.AddCellData(std::move(cell));
        }
    }
}

void BM_TraceToEveryCellInRange(benchmark::State& state) {
    CellMapData map;
    BuildMap(map);
    std::vector<CellData*> targets;
    map.GetCellsInRange(*map.GetCellData(CENTRE, CENTRE), static_cast<float>(RANGE), targets);
    const auto shootable = [&map](int i, int j) { return map.IsShootable(i, j); };
    int free = 0;
    for (auto _ : state) {
        for (const CellData* target : targets) {
            free += BulletTracer::Trace(CENTRE, CENTRE, target->i, target->j, shootable) ? 1 : 0;
        }
        benchmark::DoNotOptimize(free);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(targets.size()));
    state.counters["targets"] = static_cast<double>(targets.size());
}
BENCHMARK(BM_TraceToEveryCellInRange);

}  // namespace
