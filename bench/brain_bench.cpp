// One decision of the computer player on the generated 64 x 64 grid of the path-finding benchmark,
// with 8 enemies: the most it is asked for in one AI action. "near": the enemies stand where a move
// can reach a firing cell, so every reachable cell is scored for every weapon. "far": none can be
// reached this turn, so after that scoring comes one path search per firing cell around each
// enemy (the closing-in moves), the heaviest evaluation. Reports the median over repetitions.
//
// The same on a generated 128 x 128 grid with 32 units, the thinker in the middle: "near" and
// "far" with 15 mates around it and 16 enemies on a circle (in reach of a move, or beyond it), and
// "scattered" with the 31 others spread over the whole grid, half of them enemies. Beside the
// median each reports the slowest repetition ("_max"): the goal is on the worst decision.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "battle/ai/brain.h"
#include "battle/ranges/range_models.h"
#include "bench/bench_levels.h"
#include "foundation/gamedata/battle/battle_tables.h"
#include "foundation/gamedata/battle/card_data.h"
#include "foundation/gamedata/battle/unit_data.h"
#include "foundation/serializer/serializer.h"
#include "rules/cells/cell_data.h"
#include "rules/level/level_data.h"

namespace {

using BrasskeepClient::Brain;
using BrasskeepClient::RangeModels;
using BrasskeepServer::CellData;
using BrasskeepServer::LevelData;
using BrasskeepServer::ServerUnit;
using BrasskeepServer::GameData::CardData;

struct Field {
    std::unique_ptr<LevelData> level;
    std::unique_ptr<RangeModels> models;
    ServerUnit* thinker = nullptr;
};

void AddCovers() {
    for (const auto& [cover, percent] :
         {std::pair{BrasskeepServer::CoverType::None, 100}, std::pair{BrasskeepServer::CoverType::Low, 75},
          std::pair{BrasskeepServer::CoverType::High, 50}}) {
        BrasskeepServer::GameData::CoverData record;
        record.id = static_cast<int>(cover);
        record.damagePercent = percent;
        BrasskeepServer::GameData::CoversDB::Instance().AddItem(BrasskeepServer::Serializer::GetData(record));
    }
}

std::shared_ptr<const CardData> Card(int id, CardData::Type type) {
    CardData card;
    card.id = id;
    card.name = "card" + std::to_string(id);
    card.amountRestriction = 1;
    card.armorCompatibility = {true, true, true};
    card.additionalActionType = CardData::ActionType::None;
    card.type = type;
    return std::make_shared<const CardData>(card);
}

// A unit on the free cell nearest (i, j).
ServerUnit* Place(LevelData& level, int i, int j, int team) {
    BrasskeepServer::GameData::UnitData data;
    data.id = 1;
    data.size = 1;
    data.health = 10;
    data.maxHealthCoeff2 = 1.0f;
    data.visibilityRange = 0;
    ServerUnit* unit = level.CreateUnit(0, data, team, 1, ServerUnit::PLAYER_DECK_ID);
    for (int ring = 0; ring < 64; ++ring) {
        for (int di = -ring; di <= ring; ++di) {
            for (int dj = -ring; dj <= ring; ++dj) {
                CellData* cell = level.GetCell(i + di, j + dj);
                if (cell != nullptr && !cell->IsBusy()) {
                    unit->SetCell(cell);
                    level.UnitCreated(unit);
                    return unit;
                }
            }
        }
    }
    throw std::logic_error("no free cell");
}

// The thinker on the free cell nearest (centre, centre), armed; no other unit yet.
Field Arm(std::unique_ptr<LevelData> level, int centre) {
    AddCovers();
    Field field{std::move(level), nullptr, nullptr};
    field.models = std::make_unique<RangeModels>(*field.level);
    field.thinker = Place(*field.level, centre, centre, 1);
    CardData gun = *Card(1, CardData::Type::Use);
    gun.selectionType = CardData::SelectionType::Unit;
    gun.targetType = CardData::TargetType::Enemy;
    gun.actionType = CardData::ActionType::Damage;
    gun.actionParameters = {3, 5, 0};
    gun.accuracy = 80;
    gun.range = 60;
    CardData boots = *Card(2, CardData::Type::Move);
    boots.actionType = CardData::ActionType::None;
    boots.movePoints = 8;
    field.thinker->Equip(std::make_shared<const CardData>(gun), 0);
    field.thinker->Equip(std::make_shared<const CardData>(boots), 1);
    field.thinker->SetActionPoints(2);
    field.thinker->aiBehavior = Brain::BehaviorType::Agressive;
    return field;
}

Field Make(int enemyDistance) {
    Field field = Arm(BrasskeepBench::GeneratedLevel(false), 32);
    static constexpr std::array<std::pair<int, int>, 8> DIRECTIONS{
        {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, -1}, {1, -1}, {-1, 1}}};
    for (const auto& [di, dj] : DIRECTIONS) {
        Place(*field.level, 32 + di * enemyDistance, 32 + dj * enemyDistance, 0);
    }
    return field;
}

// 128 x 128: 15 mates two or three cells around the thinker, 16 enemies evenly on a circle.
Field MakeCircle(int enemyDistance) {
    constexpr int CENTRE = 64;
    Field field = Arm(BrasskeepBench::GeneratedLevel(false, 128), CENTRE);
    const auto onCircle = [&field](int count, double radius, int team) {
        for (int k = 0; k < count; ++k) {
            const double angle = 2.0 * 3.14159265358979 * k / count;
            Place(*field.level, CENTRE + static_cast<int>(std::lround(radius * std::cos(angle))),
                  CENTRE + static_cast<int>(std::lround(radius * std::sin(angle))), team);
        }
    };
    onCircle(15, 2.5, 1);
    onCircle(16, enemyDistance, 0);
    return field;
}

Field MakeScattered() {
    Field field = Arm(BrasskeepBench::GeneratedLevel(false, 128), 64);
    std::mt19937 random(5);  // benchmark layout only, not game randomness
    std::uniform_int_distribution<int> anywhere(0, 127);
    for (int k = 0; k < 31; ++k) {
        const int i = anywhere(random);
        Place(*field.level, i, anywhere(random), k % 2);
    }
    return field;
}

Field& Near() {
    static Field field = Make(12);
    return field;
}

Field& Far() {
    static Field field = Make(28);
    return field;
}

Field& Near128() {
    static Field field = MakeCircle(14);
    return field;
}

Field& Far128() {
    static Field field = MakeCircle(50);
    return field;
}

Field& Scattered128() {
    static Field field = MakeScattered();
    return field;
}

double Slowest(const std::vector<double>& times) {
    return times.empty() ? 0.0 : *std::ranges::max_element(times);
}

template <Field& (*Setup)()>
void BM_Think(benchmark::State& state) {
    Field& field = Setup();
    Brain brain(*field.level, *field.models);
    brain.SetUnit(field.thinker);
    const auto decision = brain.Think();
    if (decision == nullptr) {
        throw std::logic_error("the brain ended the turn");
    }
    state.SetLabel("move to (" + std::to_string(decision->targetCellI) + ", " +
                   std::to_string(decision->targetCellJ) + ")");
    for (auto _ : state) {
        brain.SetUnit(field.thinker);
        benchmark::DoNotOptimize(brain.Think());
    }
}

BENCHMARK(BM_Think<Near>)
    ->Name("Brain/Think/64x64_8_enemies_near")
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_Think<Far>)
    ->Name("Brain/Think/64x64_8_enemies_far")
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_Think<Near128>)
    ->Name("Brain/Think/128x128_32_units_near")
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ComputeStatistics("max", Slowest)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_Think<Far128>)
    ->Name("Brain/Think/128x128_32_units_far")
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ComputeStatistics("max", Slowest)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_Think<Scattered128>)
    ->Name("Brain/Think/128x128_32_units_scattered")
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ComputeStatistics("max", Slowest)
    ->ReportAggregatesOnly(true);

}  // namespace
