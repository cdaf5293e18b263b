#!/usr/bin/env bash
# Fails when a tracked C++ file differs from what clang-format makes of it; `--fix` rewrites them.
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [[ "${1:-}" == "--fix" ]]; then
    clang-format -i "${files[@]}"
    exit 0
fi
if ! clang-format --dry-run -Werror "${files[@]}" 2>/tmp/brasskeep-format.$$; then
    grep -E '^[^ ].*: (error|warning):' /tmp/brasskeep-format.$$ | cut -d: -f1 | sort -u | sed 's/^/needs clang-format: /'
    rm -f /tmp/brasskeep-format.$$
    echo "format check: run scripts/check_format.sh --fix"
    exit 1
fi
rm -f /tmp/brasskeep-format.$$
echo "format check: clean"
