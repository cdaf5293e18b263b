#!/usr/bin/env bash
# Rebuilds the packaged content and records the MD5 of every packaged file in
# tests/tools/packaged_digests.txt. Run it after changing content in data/ on purpose; a change of
# the digests without a content change means a file format changed its bytes.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --build --preset default --target bk_packaged
packaged=build/default/packaged
(cd "$packaged" && find . -type f -printf '%P\n' | LC_ALL=C sort | xargs -d '\n' md5sum) \
    > tests/tools/packaged_digests.txt
