// The move range of a unit whose budget covers the whole map, on the packaged 32 x 32 level
// "coal_yards" and on the generated 64 x 64 grid of the path-finding benchmark: the largest flood a
// move selection or an AI evaluation can ask for. Reports the median over repetitions.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <utility>

#include "battle/ranges/unit_move_range_model.h"
#include "bench/bench_levels.h"
#include "foundation/gamedata/battle/unit_data.h"
#include "rules/level/level_data.h"

namespace {

using BrasskeepClient::UnitMoveRangeModel;
using BrasskeepServer::CellData;
using BrasskeepServer::LevelData;
using BrasskeepServer::ServerUnit;

constexpr std::int32_t BUDGET = 1000;
constexpr std::int32_t PER_ACTION_POINT = 4;

struct Field {
    std::unique_ptr<LevelData> level;
    ServerUnit* mover = nullptr;
};

// The mover stands on the free cell nearest the middle of the grid.
Field Stand(std::unique_ptr<LevelData> level) {
    BrasskeepServer::GameData::UnitData data;
    data.id = 1;
    data.size = 1;
    data.health = 10;
    data.maxHealthCoeff2 = 1.0f;
    Field field{std::move(level), nullptr};
    field.mover = field.level->CreateUnit(0, data, 0, 1, ServerUnit::PLAYER_DECK_ID);
    const int midI = field.level->map.cellNumI / 2;
    const int midJ = field.level->map.cellNumJ / 2;
    for (int ring = 0; field.mover->GetCell() == nullptr && ring < midI + midJ; ++ring) {
        for (int i = midI - ring; i <= midI + ring && field.mover->GetCell() == nullptr; ++i) {
            for (int j = midJ - ring; j <= midJ + ring; ++j) {
                CellData* cell = field.level->GetCell(i, j);
                if (cell != nullptr && !cell->IsBusy()) {
                    field.mover->SetCell(cell);
                    break;
                }
            }
        }
    }
    if (field.mover->GetCell() == nullptr) {
        throw std::logic_error("no free cell for the mover");
    }
    return field;
}

Field& CoalYards() {
    static Field field = Stand(BrasskeepBench::LoadPackagedLevel("coal_yards", false));
    return field;
}

Field& Generated64() {
    static Field field = Stand(BrasskeepBench::GeneratedLevel(false));
    return field;
}

template <Field& (*Make)()>
void BM_BuildRange(benchmark::State& state) {
    Field& field = Make();
    UnitMoveRangeModel model(*field.level);
    for (auto _ : state) {
        benchmark::DoNotOptimize(model.BuildRange(field.mover, BUDGET, PER_ACTION_POINT));
    }
    state.counters["cells"] = static_cast<double>(model.GetAllCellsInRange().size());
}

BENCHMARK(BM_BuildRange<CoalYards>)
    ->Name("Range/BuildRange/coal_yards_32x32")
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_BuildRange<Generated64>)
    ->Name("Range/BuildRange/generated_64x64")
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true);

}  // namespace
