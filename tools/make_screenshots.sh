#!/usr/bin/env bash
# Makes the README's pictures with the script runner: the clock view and a calendar year.
# Usage: tools/make_screenshots.sh [build directory]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
runner=${1:-$top/build}/orvantilex-script
[ -x "$runner" ] || { echo "no $runner: build first (cmake --build build)" >&2; exit 1; }
cd "$top/docs"
"$runner" - <<'SCRIPT'
clock 2024-06-15 10:08:42
wait 1.2
shot clock-view.png
key Enter
wait 0.3
mouse 5 470
wait 0.3
shot calendar-2024.png
key F1
wait 0.3
shot about-box.png
key Esc
wait 0.2
key F2
wait 0.3
shot year-dialog.png
key Esc
wait 0.2
SCRIPT
echo "wrote docs/clock-view.png docs/calendar-2024.png docs/about-box.png docs/year-dialog.png"
