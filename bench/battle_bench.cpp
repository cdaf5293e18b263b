// Whole headless battles of the tutorial mission, one after the other on one core: the driver,
// both wire copies, the client's replay and the computer player on every side, as the play
// command runs them (no transcript). Each iteration is one battle of the next seed, so the mix of
// short and long battles is the same in every run. Also reports the process's peak resident set
// after the first battle (the packaged tables included), an upper bound of one battle's memory.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <cstdint>
#include <memory>

#include "app/headless/headless_battle.h"
#include "bench/bench_support.h"
#include "platform/core/log_sink.h"

namespace {

class DroppingSink final : public Platform::LogSink {
  public:
    void Write(Platform::LogLevel, std::string_view) override {}
};

BrasskeepApp::HeadlessSetup& Setup() {
    static BrasskeepApp::HeadlessSetup* setup = [] {
        ::setenv("BRASSKEEP_PACKAGED_DIR", BK_PACKAGED_DIR, 0);
        Platform::LogOutput::SetSink(std::make_unique<DroppingSink>());
        return new BrasskeepApp::HeadlessSetup();
    }();
    return *setup;
}

double PeakResidentMegabytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

struct Battles {
    BrasskeepApp::HeadlessSetup* setup = nullptr;
    std::uint64_t seed = 1;
};

Battles* SharedBattles() {
    static Battles battles{&Setup()};
    return &battles;
}

const bool registered = [] {
    BenchSupport::Register("TutorialBattles/one_battle_per_seed", &SharedBattles, [](Battles* b) {
        BrasskeepApp::BattleOptions options;
        options.missionId = 1;
        options.seed = b->seed++;
        benchmark::DoNotOptimize(BrasskeepApp::PlayBattle(*b->setup, options).rounds);
        return std::int64_t{1};
    });
    return true;
}();

// The process's peak resident set once one battle has been played, the tables loaded before it.
void PeakMemoryOfOneBattle(benchmark::State& state) {
    for (auto _ : state) {
        BrasskeepApp::BattleOptions options;
        options.missionId = 1;
        options.seed = 1;
        benchmark::DoNotOptimize(BrasskeepApp::PlayBattle(Setup(), options).rounds);
    }
    state.counters["peak_MB"] = PeakResidentMegabytes();
}
BENCHMARK(PeakMemoryOfOneBattle)->Iterations(1);

}  // namespace
