// Line of fire from one cell to every cell within range 16 on a 40 x 40 map with scattered full
// cover, the work of one target search of a long-range card, in traces per second. The baseline is
// the trace as it was first built, kept here: every cell of the line's bounding box asked through
// an out-of-line shootable test. Two more: today's trace asked through a flat byte per cell (a
// plain predicate, no cell object read), and a band-limited trace of its own on those bytes, each
// row's band rounded in line. Before timing, all must give the same answer for every target.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "bench/bench_support.h"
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

[[gnu::noinline]] bool FirstIsShootable(const CellMapData& map, int i, int j) {
    const CellData* cell = map.GetCellData(i, j);
    return cell == nullptr || cell->GetCoverType() != CoverType::Full;
}

bool FirstTrace(const CellMapData& map, int startI, int startJ, int endI, int endJ) {
    if (!FirstIsShootable(map, endI, endJ)) {
        return false;
    }
    const float startX = static_cast<float>(startI) + 0.5f;
    const float startZ = static_cast<float>(startJ) + 0.5f;
    const float endX = static_cast<float>(endI) + 0.5f;
    const float endZ = static_cast<float>(endJ) + 0.5f;
    const int maxI = std::max(startI, endI);
    const int maxJ = std::max(startJ, endJ);
    for (int i = std::min(startI, endI); i <= maxI; ++i) {
        for (int j = std::min(startJ, endJ); j <= maxJ; ++j) {
            if (!FirstIsShootable(map, i, j) &&
                BulletTracer::IsCollide(static_cast<float>(i) + 0.5f, static_cast<float>(j) + 0.5f,
                                        BulletTracer::BLOCKER_SIZE, startX, startZ, endX, endZ)) {
                return false;
            }
        }
    }
    return true;
}

// The cells whose centre lies within 0.75 of the line, row by row (see BulletTracer::LineRows),
// on shootable bytes of a SIZE x SIZE grid the whole box of which lies inside.
bool BandTrace(const std::vector<std::uint8_t>& shootable, int startI, int startJ, int endI, int endJ) {
    if (shootable[static_cast<std::size_t>(endI * SIZE + endJ)] == 0) {
        return false;
    }
    const float startX = static_cast<float>(startI) + 0.5f;
    const float startZ = static_cast<float>(startJ) + 0.5f;
    const float endX = static_cast<float>(endI) + 0.5f;
    const float endZ = static_cast<float>(endJ) + 0.5f;
    const int minI = std::min(startI, endI);
    const int maxI = std::max(startI, endI);
    const int minJ = std::min(startJ, endJ);
    const int maxJ = std::max(startJ, endJ);
    const int dI = endI - startI;
    const int dJ = endJ - startJ;
    const bool narrow = dI != 0 && dJ != 0;
    const double slope = narrow ? static_cast<double>(dJ) / dI : 0.0;
    const double halfWidth =
        narrow ? 0.75 * std::sqrt(static_cast<double>(dI * dI + dJ * dJ)) / std::abs(dI) : 0.0;
    for (int i = minI; i <= maxI; ++i) {
        int fromJ = minJ;
        int toJ = maxJ;
        if (narrow) {
            const double centre = startJ + (i - startI) * slope;
            fromJ = std::max(minJ, static_cast<int>(std::ceil(centre - halfWidth)));
            toJ = std::min(maxJ, static_cast<int>(std::floor(centre + halfWidth)));
        }
        const std::uint8_t* row = &shootable[static_cast<std::size_t>(i * SIZE)];
        for (int j = fromJ; j <= toJ; ++j) {
            if (row[j] == 0 &&
                BulletTracer::IsCollide(static_cast<float>(i) + 0.5f, static_cast<float>(j) + 0.5f,
                                        BulletTracer::BLOCKER_SIZE, startX, startZ, endX, endZ)) {
                return false;
            }
        }
    }
    return true;
}

struct Field {
    CellMapData map;
    std::vector<CellData*> targets;
    std::vector<std::uint8_t> shootable;  // by i * SIZE + j

    // Outside the grid a line passes, as CellMapData::IsShootable has it.
    struct FlatShootable {
        const std::vector<std::uint8_t>* bytes;
        bool operator()(int i, int j) const {
            return static_cast<unsigned>(i) >= static_cast<unsigned>(SIZE) ||
                   static_cast<unsigned>(j) >= static_cast<unsigned>(SIZE) ||
                   (*bytes)[static_cast<std::size_t>(i * SIZE + j)] != 0;
        }
    };
    FlatShootable FlatPredicate() const { return {&shootable}; }

    Field() {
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
        for (int i = 0; i < SIZE; ++i) {
            for (int j = 0; j < SIZE; ++j) {
                shootable.push_back(map.IsShootable(i, j) ? 1 : 0);
            }
        }
        map.GetCellsInRange(*map.GetCellData(CENTRE, CENTRE), static_cast<float>(RANGE), targets);
        for (const CellData* target : targets) {
            const bool now = BulletTracer::Trace(CENTRE, CENTRE, target->i, target->j,
                                                 [this](int i, int j) { return map.IsShootable(i, j); });
            if (now != FirstTrace(map, CENTRE, CENTRE, target->i, target->j) ||
                now != BulletTracer::Trace(CENTRE, CENTRE, target->i, target->j, FlatPredicate()) ||
                now != BandTrace(shootable, CENTRE, CENTRE, target->i, target->j)) {
                throw std::logic_error("the traces disagree on " + target->ToString());
            }
        }
    }
};

Field* SharedField() {
    static Field field;
    return &field;
}

const bool registered = [] {
    BenchSupport::Register("LineOfFire/trace_to_every_cell_in_range", &SharedField, [](Field* field) {
        const CellMapData& map = field->map;
        const auto shootable = [&map](int i, int j) { return map.IsShootable(i, j); };
        int free = 0;
        for (const CellData* target : field->targets) {
            free += BulletTracer::Trace(CENTRE, CENTRE, target->i, target->j, shootable) ? 1 : 0;
        }
        benchmark::DoNotOptimize(free);
        return static_cast<std::int64_t>(field->targets.size());
    });
    BenchSupport::Register("LineOfFire/first_trace_to_every_cell_in_range", &SharedField, [](Field* field) {
        int free = 0;
        for (const CellData* target : field->targets) {
            free += FirstTrace(field->map, CENTRE, CENTRE, target->i, target->j) ? 1 : 0;
        }
        benchmark::DoNotOptimize(free);
        return static_cast<std::int64_t>(field->targets.size());
    });
    BenchSupport::Register(
        "LineOfFire/flat_predicate_trace_to_every_cell_in_range", &SharedField, [](Field* field) {
            const auto shootable = field->FlatPredicate();
            int free = 0;
            for (const CellData* target : field->targets) {
                free += BulletTracer::Trace(CENTRE, CENTRE, target->i, target->j, shootable) ? 1 : 0;
            }
            benchmark::DoNotOptimize(free);
            return static_cast<std::int64_t>(field->targets.size());
        });
    BenchSupport::Register("LineOfFire/band_trace_to_every_cell_in_range", &SharedField, [](Field* field) {
        int free = 0;
        for (const CellData* target : field->targets) {
            free += BandTrace(field->shootable, CENTRE, CENTRE, target->i, target->j) ? 1 : 0;
        }
        benchmark::DoNotOptimize(free);
        return static_cast<std::int64_t>(field->targets.size());
    });
    return true;
}();

}  // namespace
