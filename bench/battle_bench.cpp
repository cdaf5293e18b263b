// Whole headless battles of the tutorial mission and of mission 2, one after the other on one core, as the
// play command runs them (no transcript): the phone's path (the level scene, its battle driver and the
// request facade to the local server, frames stepped by code, the computer player on every side), checked
// and unchecked, beside its fast path (the same client with the time taken out: far fewer frames), and the
// phone path's frames alone. Each iteration
// is one battle of the next seed, so the mix of short and long battles is the same in every run. Also reports
// the process's peak resident set after the first battle (the packaged tables included), an upper bound of
// one battle's memory.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/headless/headless_battle.h"
#include "app/headless/replica_check.h"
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
        BrasskeepApp::KeepFreedMemoryForTheNextBattle();  // as the play command does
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
    std::uint64_t battles = 0;
};

// The seeds every run cycles through, so that runs of any length see the same mix of battles.
constexpr std::uint64_t kSeeds = 50;

enum class Path { Phone, Fast };

// One battle of the next seed on `missionId`; `checked` plays it under the replica check, as
// `--check` does, so the two figures side by side give the check's cost.

std::int64_t PlayNext(Battles* b, std::int32_t missionId, bool checked, Path path = Path::Phone) {
    BrasskeepApp::BattleOptions options;
    options.missionId = missionId;
    options.fast = path == Path::Fast;
    options.seed = 1 + b->battles++ % kSeeds;
    BrasskeepApp::ReplicaCheck check;
    if (checked) {
        check.Arm(options);
    }
    benchmark::DoNotOptimize(BrasskeepApp::PlayBattle(*b->setup, options).rounds);
    return 1;
}

struct Mission {
    const char* name;
    std::int32_t id;
};

// The fast path is timed only once it plays the phone path's battle: the same transcript but for
// its frames.
std::unique_ptr<Battles> SameBattleOnBothPaths(std::int32_t missionId) {
    const auto told = [missionId](bool fast) {
        std::ostringstream transcript;
        BrasskeepApp::BattleOptions options;
        options.missionId = missionId;
        options.seed = 1;
        options.fast = fast;
        options.transcript = &transcript;
        BrasskeepApp::PlayBattle(Setup(), options);
        const std::string text = transcript.str();
        return text.substr(0, text.rfind("Frames: "));
    };
    if (told(true) != told(false)) {
        std::fprintf(stderr, "mission %d: the fast path plays another battle than the phone path\n",
                     missionId);
        std::abort();
    }
    return std::make_unique<Battles>(Battles{&Setup()});
}

const bool registered = [] {
    for (const Mission mission : {Mission{"TutorialBattles", 1}, Mission{"Mission2Battles", 2}}) {
        const std::int32_t id = mission.id;
        // Each benchmark cycles through the seeds from the first, so the checked and unchecked
        // runs play the same battles.
        // The process has played the mission once before any timed battle: the first battle of a mission
        // parses its scene file, a cost of the process, not of a battle.
        const auto fresh = [id] {
            auto b = std::make_unique<Battles>(Battles{&Setup()});
            PlayNext(b.get(), id, false);
            b->battles = 0;
            return b;
        };
        BenchSupport::Register(
            std::string(mission.name) + "/checked", fresh,
            [id](const std::unique_ptr<Battles>& b) { return PlayNext(b.get(), id, true); });
        BenchSupport::Register(
            std::string(mission.name) + "/phone", fresh,
            [id](const std::unique_ptr<Battles>& b) { return PlayNext(b.get(), id, false, Path::Phone); });
        BenchSupport::Register(
            std::string(mission.name) + "/fast", [id] { return SameBattleOnBothPaths(id); },
            [id](const std::unique_ptr<Battles>& b) { return PlayNext(b.get(), id, false, Path::Fast); });
    }
    // One item per frame: the instructions per item are those of one frame of the phone path, the
    // local server's work and the computer player's thinking included.
    for (const Mission mission : {Mission{"TutorialPhoneFrames", 1}, Mission{"Mission2PhoneFrames", 2}}) {
        const std::int32_t id = mission.id;
        BenchSupport::Register(
            mission.name, [] { return std::make_unique<Battles>(Battles{&Setup()}); },
            [id](const std::unique_ptr<Battles>& b) {
                BrasskeepApp::BattleOptions options;
                options.missionId = id;
                options.seed = 1 + b->battles++ % kSeeds;
                return static_cast<std::int64_t>(BrasskeepApp::PlayBattle(*b->setup, options).frames);
            });
    }
    return true;
}();

// The wall time of each frame the phone path steps in battles of the mission: the median and the 99th
// percentile, in microseconds.
void PhoneFrameTimes(benchmark::State& state, std::int32_t missionId) {
    std::vector<double> micros;
    std::uint64_t battle = 0;
    for (auto _ : state) {
        BrasskeepApp::BattleOptions options;
        options.missionId = missionId;
        options.seed = 1 + battle++ % kSeeds;
        auto last = std::chrono::steady_clock::now();
        options.onFrame = [&micros, &last] {
            const auto now = std::chrono::steady_clock::now();
            micros.push_back(std::chrono::duration<double, std::micro>(now - last).count());
            last = now;
        };
        benchmark::DoNotOptimize(BrasskeepApp::PlayBattle(Setup(), options).frames);
    }
    std::sort(micros.begin(), micros.end());
    if (!micros.empty()) {
        state.counters["frame_median_us"] = micros[micros.size() / 2];
        state.counters["frame_p99_us"] = micros[micros.size() * 99 / 100];
        state.counters["frames"] = static_cast<double>(micros.size());
    }
}
BENCHMARK_CAPTURE(PhoneFrameTimes, tutorial, 1)->Name("TutorialPhoneFrameTimes")->Iterations(20);
BENCHMARK_CAPTURE(PhoneFrameTimes, mission2, 2)->Name("Mission2PhoneFrameTimes")->Iterations(10);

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
