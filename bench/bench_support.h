#pragma once
// What every benchmark here shares: items per second and, next to the wall clock, an instruction
// count that a busy machine cannot disturb. Under callgrind (scripts/bench_instructions.sh) each
// timed loop's instructions are collected alone and dumped as "<name> items=<n>"; outside valgrind
// the markers cost a few instructions per loop, not per iteration.

#include <benchmark/benchmark.h>
#include <valgrind/callgrind.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace BenchSupport {

// Allocations made so far by the calling thread (bench/allocation_counter.cpp, in every benchmark).
std::uint64_t Allocations();

// Registers `name`: `setUp` runs before the loop, outside the measurement, and its result is handed
// to `body`, which runs once per iteration and answers how many items it did. Reports items per
// second and allocations per item; the result takes further options.
template <typename SetUp, typename Body>
benchmark::internal::Benchmark* Register(const std::string& name, SetUp setUp, Body body) {
    return benchmark::RegisterBenchmark(name.c_str(), [name, setUp, body](benchmark::State& state) {
        auto fixture = setUp();
        std::int64_t items = 0;
        const std::uint64_t allocations = Allocations();
        CALLGRIND_TOGGLE_COLLECT;
        for (auto _ : state) {
            items += body(fixture);
        }
        CALLGRIND_TOGGLE_COLLECT;
        const std::string label = name + " items=" + std::to_string(items);
        CALLGRIND_DUMP_STATS_AT(label.c_str());
        state.SetItemsProcessed(items);
        state.counters["allocs/item"] = static_cast<double>(Allocations() - allocations) /
                                        static_cast<double>(std::max<std::int64_t>(items, 1));
    });
}

}  // namespace BenchSupport
