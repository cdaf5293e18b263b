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

void TutorialBattles(benchmark::State& state) {
    BrasskeepApp::HeadlessSetup& setup = Setup();
    BrasskeepApp::BattleOptions options;
    options.missionId = 1;
    std::uint64_t seed = 1;
    std::int64_t rounds = 0;
    double peakAfterFirst = 0.0;
    for (auto _ : state) {
        options.seed = seed++;
        const BrasskeepApp::BattleOutcome outcome = BrasskeepApp::PlayBattle(setup, options);
        rounds += outcome.rounds;
        if (peakAfterFirst == 0.0) {
            peakAfterFirst = PeakResidentMegabytes();
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["battles/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["rounds/battle"] =
        static_cast<double>(rounds) / static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
    state.counters["peak_MB_after_one"] = peakAfterFirst;
}
BENCHMARK(TutorialBattles)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
