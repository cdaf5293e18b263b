#!/usr/bin/env bash
# Fresh machine to green: installs what is missing, configures, builds and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
scripts/check_includes.py
scripts/check_format.sh
cmake --preset default
cmake --build --preset default -j "$(nproc)"
ctest --preset default -j "$(nproc)"
