#!/usr/bin/env bash
# The benchmarks' goal ratios side by side, from one run: the CPU-time medians of each binary's
# benchmarks run interleaved on one pinned core (wall-clock medians for the ".../real_time" ones,
# whose other side runs on a second thread and core), and callgrind's instructions per item (steady
# when the machine is busy; no help for the data load, whose time is mostly system calls, nor for
# the round trips that spin while they wait: only the waiting ones are counted).
# Usage: scripts/bench_goals.sh [core, default 2 (and the next for the network)] [repetitions, default 9]
set -euo pipefail
cd "$(dirname "$0")/.."

core="${1:-2}"
repetitions="${2:-9}"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

scripts/deps.sh --bench
cmake --preset release >/dev/null
cmake --build --preset release -j "${BENCH_JOBS:-6}" >/dev/null

for b in build/release/bench/bench_*; do
  [[ -x "$b" ]] || continue
  if [[ "$b" == */bench_load ]]; then
    # One long run, not pinned: its 500 network threads and the server process need the machine.
    # Its figures are counters, printed as "Load:<counter>".
    "$b" --benchmark_format=json 2>/dev/null |
      python3 -c '
import json, sys
for run in json.load(sys.stdin)["benchmarks"]:
    for key, value in run.items():
        if key in ("held_at_once", "clients", "lost", "duplicated", "dropped_clients", "battle_p50_us",
                   "battle_p99_us", "held_p50_us", "held_p99_us", "setup_p50_us", "setup_p99_us",
                   "server_rss_held_MiB", "server_rss_peak_MiB", "server_cpu_s", "run_s"):
            print("Load:" + key + "\t" + str(value))'
    continue
  fi
  cores="$core"
  # The round trips' two sides spin on two cores.
  [[ "$b" == */bench_net ]] && cores="$core,$((core + 1))"
  # JSON, not CSV: the CSV form refuses runs whose counters differ (peak memory, queue bytes).
  taskset -c "$cores" "$b" --benchmark_repetitions="$repetitions" --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true --benchmark_format=json 2>/dev/null |
    python3 -c '
import json, sys
for run in json.load(sys.stdin)["benchmarks"]:
    name = run["name"]
    if run.get("aggregate_name") not in ("median", "max"):
        continue
    name = name[: -len("_median")] if name.endswith("_median") else name
    print(name + "\t" + str(run["real_time"] if name.endswith("/real_time") else run["cpu_time"]))
    for counter in ("frame_median_us", "frame_p99_us"):
        if counter in run and run.get("aggregate_name") == "median":
            print(name + ":" + counter + "\t" + str(run[counter]))'
done >"$out/cpu"
scripts/bench_instructions.sh | awk 'NR > 1 { print $1 "\t" $2 }' >"$out/ir"

# name  numerator  denominator  goal; "per second" as the denominator turns the numerator's time per
# item (nanoseconds) into items per second, beside its instructions per item; "time" shows the
# numerator's own time (in its benchmark's unit; "..._max" is the slowest repetition); "value" a
# counter of it ("benchmark:counter"); "instructions" its instructions per item alone
cat >"$out/goals" <<'EOF'
FindPath/FlatAStar coal_yards size 1	FindPath/coal_yards_32x32/size1	FlatAStar/coal_yards_32x32/size1	<= 1
FindPath/FlatAStar coal_yards size 2	FindPath/coal_yards_32x32/size2	FlatAStar/coal_yards_32x32/size2	<= 1
FindPath/FlatAStar 64x64 size 1	FindPath/generated_64x64/size1	FlatAStar/generated_64x64/size1	<= 1
FindPath/FlatAStar 64x64 size 2	FindPath/generated_64x64/size2	FlatAStar/generated_64x64/size2	<= 1
FindPath/FlatAStar 128x128 size 1	FindPath/generated_128x128/size1	FlatAStar/generated_128x128/size1	<= 1
FindPath/FlatAStar 128x128 size 2	FindPath/generated_128x128/size2	FlatAStar/generated_128x128/size2	<= 1
FindPath/FlatAStar 256x256 size 1	FindPath/generated_256x256/size1	FlatAStar/generated_256x256/size1	<= 1
FindPath/FlatAStar 256x256 size 2	FindPath/generated_256x256/size2	FlatAStar/generated_256x256/size2	<= 1
full load / plain read	DataLoad/full_load_of_the_packaged_data	DataLoad/plain_read_of_the_same_files	<= 3
full load / openat read	DataLoad/full_load_of_the_packaged_data	DataLoad/openat_read_of_the_same_files	<= 3
wire round trip / msgpack fast	WireRoundTrip/ours_moving	WireRoundTrip/msgpack_fast	<= 0.5
wire round trip / msgpack visitor	WireRoundTrip/ours_moving	WireRoundTrip/msgpack_visitor	<= 0.5
wire round trip / flatbuffers	WireRoundTrip/ours_moving	WireRoundTrip/flatbuffers_object_api	<= 1
line of fire: first / today's trace	LineOfFire/first_trace_to_every_cell_in_range	LineOfFire/trace_to_every_cell_in_range	>= 1.5
line of fire: flat predicate / today's	LineOfFire/flat_predicate_trace_to_every_cell_in_range	LineOfFire/trace_to_every_cell_in_range	>= 1
line of fire: band trace / today's	LineOfFire/band_trace_to_every_cell_in_range	LineOfFire/trace_to_every_cell_in_range	>= 1
--check / unchecked battle, tutorial	TutorialBattles/checked	TutorialBattles/phone	<= 2
--check / unchecked battle, mission 2	Mission2Battles/checked	Mission2Battles/phone	<= 2
brain worst decision 128x128 near, us	Brain/Think/128x128_32_units_near/repeats:9_max	time	<= 2000
brain worst decision 128x128 far, us	Brain/Think/128x128_32_units_far/repeats:9_max	time	<= 2000
brain worst decision 128x128 scattered, us	Brain/Think/128x128_32_units_scattered/repeats:9_max	time	<= 2000
battles per second, tutorial, phone path	TutorialBattles/phone	per second	>= 1000
battles per second, tutorial, fast path	TutorialBattles/fast	per second	>= 1000
battles per second, mission 2, phone path	Mission2Battles/phone	per second	>= 1000
battles per second, mission 2, fast path	Mission2Battles/fast	per second	>= 1000
phone / fast path battle, tutorial	TutorialBattles/phone	TutorialBattles/fast	reported
phone / fast path battle, mission 2	Mission2Battles/phone	Mission2Battles/fast	reported
phone path frame median, tutorial, us	TutorialPhoneFrameTimes/iterations:20:frame_median_us	value	< 10
phone path frame median, mission 2, us	Mission2PhoneFrameTimes/iterations:10:frame_median_us	value	< 10
phone path frame p99, tutorial, us	TutorialPhoneFrameTimes/iterations:20:frame_p99_us	value	reported
phone path frame p99, mission 2, us	Mission2PhoneFrameTimes/iterations:10:frame_p99_us	value	reported
phone path instructions per frame, tutorial	TutorialPhoneFrames	instructions	reported
phone path instructions per frame, mission 2	Mission2PhoneFrames	instructions	reported
round trip TCP: ours / Asio echo	RoundTrip/tcp_ours_sealed/real_time	RoundTrip/tcp_plain_asio_echo/real_time	<= 1.25
round trip UDP: ours / ENet echo	RoundTrip/udp_ours_sealed/real_time	RoundTrip/udp_plain_enet_echo/real_time	<= 1.25
round trip TCP waiting: ours / Asio	RoundTrip/tcp_ours_waiting/real_time	RoundTrip/tcp_plain_asio_blocking_echo/real_time	reported
round trip UDP waiting: ours / ENet	RoundTrip/udp_ours_waiting/real_time	RoundTrip/udp_plain_enet_blocking_echo/real_time	reported
sealing / round trip TCP	Sealing/one_round_trip	RoundTrip/tcp_ours_sealed/real_time	<= 0.1
load: clients held at once	Load:held_at_once	time	>= 500
load: lost responses	Load:lost	time	0
load: duplicated responses	Load:duplicated	time	0
load: clients dropped	Load:dropped_clients	time	0
load: in-battle round trip p50, us	Load:battle_p50_us	time	reported
load: in-battle round trip p99, us	Load:battle_p99_us	time	reported
load: same, all held, p50, us	Load:held_p50_us	time	reported
load: same, all held, p99, us	Load:held_p99_us	time	reported
load: log-in to ready p99, us	Load:setup_p99_us	time	reported
load: server resident memory, MiB	Load:server_rss_held_MiB	time	reported
load: server peak memory, MiB	Load:server_rss_peak_MiB	time	reported
load: server CPU, s	Load:server_cpu_s	time	reported
load: run, s	Load:run_s	time	reported
EOF

awk -F'\t' -v cpu="$out/cpu" -v ir="$out/ir" '
  BEGIN {
    while ((getline line < cpu) > 0) { split(line, f, "\t"); t[f[1]] = f[2] }
    while ((getline line < ir) > 0) { split(line, f, "\t"); n[f[1]] = f[2] }
    printf "%-40s %10s %14s  %s\n", "ratio", "cpu time", "instructions", "goal"
  }
  $3 == "time" {
    c = ($2 in t) ? sprintf("%.0f", t[$2]) : "-"
    printf "%-40s %10s %14s  %s\n", $1, c, "-", $4
    next
  }
  $3 == "per second" {
    c = ($2 in t && t[$2] > 0) ? sprintf("%.0f", 1e9 / t[$2]) : "-"
    i = ($2 in n) ? sprintf("%.0f", n[$2]) : "-"
    printf "%-40s %10s %14s  %s\n", $1, c, i, $4
    next
  }
  $3 == "value" {
    c = ($2 in t) ? sprintf("%.2f", t[$2]) : "-"
    printf "%-40s %10s %14s  %s\n", $1, c, "-", $4
    next
  }
  $3 == "instructions" {
    i = ($2 in n) ? sprintf("%.0f", n[$2]) : "-"
    printf "%-40s %10s %14s  %s\n", $1, "-", i, $4
    next
  }
  {
    c = ($2 in t && $3 in t && t[$3] > 0) ? sprintf("%.2f", t[$2] / t[$3]) : "-"
    # callgrind names a loop without the wall-clock suffix
    a = $2; b = $3; sub(/\/real_time$/, "", a); sub(/\/real_time$/, "", b)
    i = (a in n && b in n && n[b] > 0) ? sprintf("%.2f", n[a] / n[b]) : "-"
    printf "%-40s %10s %14s  %s\n", $1, c, i, $4
  }' "$out/goals"
