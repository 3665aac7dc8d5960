#!/usr/bin/env bash
# Runs every generator of tools/ with --check: each compares the bytes it would write with the
# committed files and fails naming the first difference. A generator whose packages are missing
# (tools/deps.sh generators installs them; the map needs node and npm) is skipped, and said so.
# Usage: tools/check_generated.sh [build directory]
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
failed=()
skipped=()

run() {  # name, command...
    local name=$1
    shift
    echo "-- $name"
    "$@" || failed+=("$name")
}

if command -v pcf2bdf >/dev/null && [ -f /usr/share/fonts/X11/misc/wenquanyi_9pt.pcf ] &&
    [ -f /usr/share/fonts/X11/misc/clR6x12.pcf.gz ]; then
    run fonts python3 "$top/tools/fonts/gen_fonts.py" --check
else
    skipped+=("fonts (pcf2bdf, xfonts-wqy, xfonts-base)")
fi
if /usr/bin/python3 -c 'import ephem, erfa, lunardate' 2>/dev/null; then
    # Its comparisons go to the log; what it stops on, and the check, show here.
    run almanac bash -o pipefail -c '/usr/bin/python3 "$1" --check 2>&1 | grep -v -e ErfaWarning -e warnings.warn' _ \
        "$top/tools/almanac/gen_almanac.py"
else
    skipped+=("almanac (python3-ephem, python3-erfa, python3-lunardate)")
fi
# The almanac's names read texts.txt only.
run almanac-names /usr/bin/python3 "$top/tools/almanac/gen_names.py" --check
if /usr/bin/python3 -c 'import lunardate' 2>/dev/null; then
    run lunar-fixtures /usr/bin/python3 "$top/tools/lunar/make_fixture.py" --check
else
    skipped+=("lunar fixtures (python3-lunardate)")
fi
if command -v node >/dev/null && command -v npm >/dev/null &&
    { [ -d "$top/tools/map/node_modules" ] || (cd "$top/tools/map" && npm ci --no-audit --no-fund >/dev/null 2>&1); }; then
    run map bash -c 'cd "$1" && node gen_world_map.mjs --check' _ "$top/tools/map"
else
    skipped+=("map (node, npm and its packages: cd tools/map && npm ci)")
fi
run golden bash "$top/tools/make_golden.sh" --check "$build"
run screenshots bash "$top/tools/make_screenshots.sh" --check "$build"
run almanac-pictures bash "$top/tools/almanac/make_pictures.sh" --check "$build"
run daylight-pictures bash "$top/tools/daylight/make_pictures.sh" --check "$build"
run icons bash "$top/tools/make_icons.sh" --check "$build"

[ ${#skipped[@]} -eq 0 ] || printf 'check_generated: skipped %s\n' "${skipped[@]}"
if [ ${#failed[@]} -gt 0 ]; then
    echo "check_generated: FAILED: ${failed[*]}" >&2
    exit 1
fi
echo "check_generated: every generator checked writes what is committed"
