#!/usr/bin/env bash
# Makes the almanac's pictures in docs/: the year pages of 2024, 2033 and 2057 in the almanac
# mode at twice their size (script runner, then ImageMagick's pixel-exact scaling), and the sheet
# of its glyphs at four times.
# Usage: tools/almanac/make_pictures.sh [build directory]
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build}
[ -x "$build/orvantilex-script" ] && [ -x "$build/almanac_sheet" ] ||
  { echo "no $build/orvantilex-script or almanac_sheet: build first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
{
  echo "clock 2024-06-15 10:08:42"
  echo "wait 1.2"
  echo "key Enter"
  echo "wait 0.3"
  echo "mouse 5 470"
  echo "wait 0.3"
  echo "shot $work/2024.png"
  for year in 2033 2057; do
    echo "key F2"
    echo "wait 0.3"
    for _ in 1 2 3 4; do echo "key Backspace"; done
    echo "type $year"
    echo "key Enter"
    echo "wait 0.3"
    echo "shot $work/$year.png"
  done
} > "$work/pages.script"
"$build/orvantilex-script" --almanac "$work/pages.script" >/dev/null
for year in 2024 2033 2057; do
  convert "$work/$year.png" -scale 200% -strip -define png:exclude-chunks=date,time "$top/docs/almanac-$year.png"
done
"$build/almanac_sheet" "$top/docs/almanac-glyphs.png"
echo "wrote docs/almanac-2024.png docs/almanac-2033.png docs/almanac-2057.png docs/almanac-glyphs.png"
