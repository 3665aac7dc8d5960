#!/usr/bin/env bash
# Takes the pinned pictures of tests/data/golden again, after a change to what the program draws
# that is meant: runs tests/data/golden/scenes.script with the script runner in that folder.
# Look at the new PNGs (git diff shows which changed) before committing them.
# Usage: tools/make_golden.sh [build directory]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
runner=$build/orvantilex-script
[ -x "$runner" ] || { echo "no $runner: build first (cmake --build build)" >&2; exit 1; }
cd "$top/tests/data/golden"
"$runner" scenes.script >/dev/null
echo "wrote $(grep -c '^shot ' scenes.script) pictures in tests/data/golden"
