#!/usr/bin/env bash
# Fresh machine to a played battle: installs what is missing, builds the play command (optimised)
# and plays an offline mission headless, the computer on every side.
# Usage: scripts/play.sh [--mission ID] [--seed N] [--quiet] [--battles N] [--rounds N]
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh >&2
cmake --preset play >/dev/null
cmake --build --preset play -j "$(nproc)" --target brasskeep_play >/dev/null
exec build/play/app/brasskeep_play "$@"
