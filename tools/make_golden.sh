#!/usr/bin/env bash
# Takes the pinned pictures of tests/data/golden again, after a change to what the program draws
# that is meant: runs every tests/data/golden/*.script with the script runner in that folder, with
# the runner options a first line "# runner options: ..." gives (tests/test_golden.cpp reads the
# same line). Look at the new PNGs (git diff shows which changed) before committing them. --check
# writes nothing and fails, naming the first difference, when the committed pictures are not what
# this would take.
# Usage: tools/make_golden.sh [--check] [build directory]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
source "$top/tools/generated.sh"
generated_start "$@"
build=$(cd "${args[0]:-$top/build}" && pwd)
runner=$build/orvantilex-script
[ -x "$runner" ] || { echo "no $runner: build first (cmake --build build)" >&2; exit 1; }
golden=tests/data/golden
mkdir -p "$out/$golden"
[ "$check" -eq 0 ] || cp "$top/$golden"/*.script "$out/$golden/"
cd "$out/$golden"
pictures=()
for script in *.script; do
    read -r first <"$script"
    options=()
    case $first in
    "# runner options: "*) read -ra options <<<"${first#"# runner options: "}" ;;
    esac
    "$runner" "${options[@]}" "$script" >/dev/null
    while read -r _ name; do
        pictures+=("$golden/$name")
    done < <(grep '^shot ' "$script")
    [ "$check" -eq 1 ] || echo "wrote $(grep -c '^shot ' "$script") pictures of $script in $golden"
done
generated_finish "${pictures[@]}"
