#!/usr/bin/env bash
# Builds the optimised benchmarks and runs them; extra arguments go to every benchmark binary.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh --bench
cmake --preset release
cmake --build --preset release -j "$(nproc)"
for b in build/release/bench/bench_*; do
  [[ -x "$b" ]] && "$b" "$@"
done
