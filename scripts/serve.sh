#!/usr/bin/env bash
# Builds and starts the login server and the game server for a person to play against. Prints the
# login server's address, the game server's address and the servers' public key, which the
# client's configuration pins; serves until interrupted.
# Usage: scripts/serve.sh [--address HOST] [--login-port N] [--game-port N] [--data DIR]
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh >&2
cmake --preset play >/dev/null
cmake --build --preset play -j "$(nproc)" --target brasskeep_serve >/dev/null
exec build/play/servers/brasskeep_serve "$@"
