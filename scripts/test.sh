#!/usr/bin/env bash
# Fresh machine to green: installs what is missing, then configures, builds and runs every test
# under each compiler's preset (default: GCC, then clang).
# Usage: scripts/test.sh [PRESET]
set -euo pipefail
cd "$(dirname "$0")/.."

presets=(default clang)
if [[ $# -gt 0 ]]; then
  presets=("$1")
fi

scripts/deps.sh
scripts/check_includes.py
scripts/check_format.sh
for preset in "${presets[@]}"; do
  echo "== preset ${preset}"
  cmake --preset "${preset}"
  cmake --build --preset "${preset}" -j "$(nproc)"
  ctest --preset "${preset}" -j "$(nproc)"
done
