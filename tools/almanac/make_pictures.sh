#!/usr/bin/env bash
# Makes the almanac's pictures in docs/: the year pages of 2024, 2033 and 2057 in the almanac
# mode at twice their size (the script runner's year-page export), and the sheet of its glyphs
# at four times. --check writes nothing and fails, naming the first difference, when the
# committed pictures are not what this would make.
# Usage: tools/almanac/make_pictures.sh [--check] [build directory]
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
source "$top/tools/generated.sh"
generated_start "$@"
build=${args[0]:-$top/build}
mkdir -p "$out/docs"
[ -x "$build/orvantilex-script" ] && [ -x "$build/almanac_sheet" ] ||
  { echo "no $build/orvantilex-script or almanac_sheet: build first" >&2; exit 1; }
for year in 2024 2033 2057; do
  "$build/orvantilex-script" --almanac --export-year "$year" --scale 2 "$out/docs/almanac-$year.png"
done
"$build/almanac_sheet" "$out/docs/almanac-glyphs.png"
pictures=(docs/almanac-2024.png docs/almanac-2033.png docs/almanac-2057.png docs/almanac-glyphs.png)
[ "$check" -eq 1 ] || echo "wrote ${pictures[*]}"
generated_finish "${pictures[@]}"
