#!/usr/bin/env bash
# Draws the program's icons again with build/make_icon: the PNGs of packaging/icons and the
# window's built-in icon table, src/host/window/sdl/sdl_icon_data.cpp. --check writes nothing and fails,
# naming the first difference, when the committed files are not what this would write.
# Usage: tools/make_icons.sh [--check] [build directory]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
source "$top/tools/generated.sh"
generated_start "$@"
build=${args[0]:-$top/build}
[ -x "$build/make_icon" ] || { echo "no $build/make_icon: build first (cmake --build build)" >&2; exit 1; }
mkdir -p "$out/packaging/icons" "$out/src/host/window/sdl"
written=$("$build/make_icon" "$out/packaging/icons")
"$build/make_icon" --table "$out/src/host/window/sdl/sdl_icon_data.cpp"
files=(src/host/window/sdl/sdl_icon_data.cpp)
while read -r path; do
    files+=("packaging/icons/$(basename "$path")")
done <<<"$written"
[ "$check" -eq 1 ] || echo "wrote ${files[*]}"
generated_finish "${files[@]}"
