#!/usr/bin/env bash
# Takes the pinned pictures of tests/data/golden again, after a change to what the program draws
# that is meant: runs every tests/data/golden/*.script with the script runner in that folder, with
# the runner options a first line "# runner options: ..." gives (tests/test_golden.cpp reads the
# same line). Look at the new PNGs (git diff shows which changed) before committing them.
# Usage: tools/make_golden.sh [build directory]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
runner=$build/orvantilex-script
[ -x "$runner" ] || { echo "no $runner: build first (cmake --build build)" >&2; exit 1; }
cd "$top/tests/data/golden"
for script in *.script; do
    read -r first <"$script"
    options=()
    case $first in
    "# runner options: "*) read -ra options <<<"${first#"# runner options: "}" ;;
    esac
    "$runner" "${options[@]}" "$script" >/dev/null
    echo "wrote $(grep -c '^shot ' "$script") pictures of $script in tests/data/golden"
done
