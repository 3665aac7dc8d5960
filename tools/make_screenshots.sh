#!/usr/bin/env bash
# Makes the README's pictures with the script runner (the clock view, a calendar year, the two
# dialogs) and the glyph sheet. --check writes nothing and fails, naming the first difference,
# when the committed pictures are not what this would make.
# Usage: tools/make_screenshots.sh [--check] [build directory]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
source "$top/tools/generated.sh"
generated_start "$@"
build=$(cd "${args[0]:-$top/build}" && pwd)
runner=$build/orvantilex-script
[ -x "$runner" ] && [ -x "$build/glyph_sheet" ] ||
    { echo "no $runner or glyph_sheet: build first (cmake --build build)" >&2; exit 1; }
mkdir -p "$out/docs"
cd "$out/docs"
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
"$build/glyph_sheet" glyph-sheet.png >/dev/null
pictures=(docs/clock-view.png docs/calendar-2024.png docs/about-box.png docs/year-dialog.png docs/glyph-sheet.png)
[ "$check" -eq 1 ] || echo "wrote ${pictures[*]}"
generated_finish "${pictures[@]}"
