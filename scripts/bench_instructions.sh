#!/usr/bin/env bash
# Instructions per item of every benchmark's timed loop, counted by callgrind: steady figures on a
# machine too busy for wall-clock times. Builds like scripts/bench.sh.
# Usage: scripts/bench_instructions.sh [benchmark filter regex]
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh --bench
cmake --preset release >/dev/null
cmake --build --preset release -j "${BENCH_JOBS:-6}" >/dev/null

filter="${1:-.}"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for b in build/release/bench/bench_*; do
  [[ -x "$b" ]] || continue
  # The load is wall-clock figures of hundreds of threads and a server process: nothing to count.
  [[ "$b" == */bench_load ]] && continue
  name=$(basename "$b")
  valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$out/$name" \
    "$b" --benchmark_filter="$filter" --benchmark_min_time=0.01 >/dev/null 2>"$out/$name.log" ||
    { cat "$out/$name.log" >&2; exit 1; }
done

# Every dump names its loop ("<benchmark> items=<n>") and its instruction total; a benchmark run
# several times (estimation runs, repetitions) adds up.
for f in "$out"/bench_*.*; do
  [[ "$f" == *.log ]] && continue
  awk '/^desc: Trigger: Client Request: / { sub(/^desc: Trigger: Client Request: /, ""); label = $0 }
       /^(summary|totals): / { total = $2 }
       END { if (match(label, / items=[0-9]+$/)) {
               printf "%s\t%s\t%s\n", substr(label, 1, RSTART - 1), substr(label, RSTART + 7), total } }' "$f"
done | awk -F'\t' '{ if (!($1 in ir)) names[++n] = $1; ir[$1] += $3; items[$1] += $2 }
                   END { printf "%-56s %18s\n", "benchmark", "instructions/item"
                         for (k = 1; k <= n; ++k) printf "%-56s %18.0f\n", names[k], ir[names[k]] / items[names[k]] }'
