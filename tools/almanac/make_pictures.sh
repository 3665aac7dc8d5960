#!/usr/bin/env bash
# Makes the almanac's pictures in docs/: the year pages of 2024, 2033 and 2057 in the almanac
# mode at twice their size (the script runner's year-page export), and the sheet of its glyphs
# at four times.
# Usage: tools/almanac/make_pictures.sh [build directory]
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build}
[ -x "$build/orvantilex-script" ] && [ -x "$build/almanac_sheet" ] ||
  { echo "no $build/orvantilex-script or almanac_sheet: build first" >&2; exit 1; }
for year in 2024 2033 2057; do
  "$build/orvantilex-script" --almanac --export-year "$year" --scale 2 "$top/docs/almanac-$year.png"
done
"$build/almanac_sheet" "$top/docs/almanac-glyphs.png"
echo "wrote docs/almanac-2024.png docs/almanac-2033.png docs/almanac-2057.png docs/almanac-glyphs.png"
