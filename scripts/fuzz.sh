#!/usr/bin/env bash
# Fuzzes the readers of outside input with libFuzzer, built by the fuzz preset (clang, ASan and
# UBSan): one executable per folder of fuzz/corpus/, whose files are the seeds.
# Usage: scripts/fuzz.sh                  lists the targets
#        scripts/fuzz.sh TARGET SECONDS   fuzzes one target
#        scripts/fuzz.sh all SECONDS      fuzzes each target in turn
# Every run prints one line: executions, coverage (edges) and findings. New inputs are kept in
# build/fuzz/corpus/<target>/, findings in build/fuzz/findings/<target>/, the fuzzer's output in
# build/fuzz/logs/<target>.log. The exit status is 1 when any target had a finding.
set -euo pipefail
cd "$(dirname "$0")/.."

targets=()
for folder in fuzz/corpus/*/; do
  targets+=("$(basename "$folder")")
done

if [[ $# -eq 0 ]]; then
  printf '%s\n' "${targets[@]}"
  exit 0
fi
if [[ $# -ne 2 || ! "$2" =~ ^[0-9]+$ ]]; then
  echo "Usage: scripts/fuzz.sh [TARGET|all SECONDS]" >&2
  exit 2
fi
if [[ "$1" == all ]]; then
  chosen=("${targets[@]}")
elif [[ -d "fuzz/corpus/$1" ]]; then
  chosen=("$1")
else
  echo "No fuzz target '$1'; scripts/fuzz.sh lists them." >&2
  exit 2
fi
seconds=$2

scripts/deps.sh
mkdir -p build/fuzz/logs
# Several runs may start at once (one target each); the build is done by one at a time.
if ! flock build/fuzz/logs/build.lock sh -c 'cmake --preset fuzz && cmake --build --preset fuzz -j "$(nproc)"' \
  >"build/fuzz/logs/build-$$.log" 2>&1; then
  tail -n 30 "build/fuzz/logs/build-$$.log" >&2
  exit 2
fi
rm -f "build/fuzz/logs/build-$$.log"

count_findings() {
  find "$1" -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l
}

export UBSAN_OPTIONS=print_stacktrace=1
for symbolizer in llvm-symbolizer-16 llvm-symbolizer-14 llvm-symbolizer; do
  if command -v "$symbolizer" >/dev/null; then
    ASAN_SYMBOLIZER_PATH=$(command -v "$symbolizer")
    export ASAN_SYMBOLIZER_PATH
    break
  fi
done
failed=0
for target in "${chosen[@]}"; do
  work=build/fuzz/corpus/$target
  findings=build/fuzz/findings/$target
  log=build/fuzz/logs/$target.log
  scratch=build/fuzz/tmp/$target
  rm -rf "$scratch"
  mkdir -p "$work" "$findings" "$scratch"
  before=$(count_findings "$findings")
  status=0
  TMPDIR=$scratch "build/fuzz/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$findings/" "$work" "fuzz/corpus/$target" >"$log" 2>&1 || status=$?
  found=$(($(count_findings "$findings") - before))
  if [[ $status -ne 0 && $found -eq 0 ]]; then
    found=1  # ended abnormally without leaving an input
  fi
  executions=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
  coverage=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 | grep -o '[0-9]*$' || echo "?")
  printf '%-16s executions %10s  coverage %6s  findings %d\n' "$target" "$executions" "$coverage" "$found"
  if [[ $found -ne 0 ]]; then
    failed=1
  fi
done
exit $failed
