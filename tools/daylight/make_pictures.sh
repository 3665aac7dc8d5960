#!/usr/bin/env bash
# Makes the daylight pictures in docs/: the clock view with --daylight at the June and December
# solstices of 2024, at 00:00 and 12:00 UTC (the script runner's clock counts as UTC), one second
# after the full minute. --check writes nothing and fails, naming the first difference, when the
# committed pictures are not what this would make.
# Usage: tools/daylight/make_pictures.sh [--check] [build directory]
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
source "$top/tools/generated.sh"
generated_start "$@"
build=$(cd "${args[0]:-$top/build}" && pwd)
[ -x "$build/orvantilex-script" ] || { echo "no $build/orvantilex-script: build first" >&2; exit 1; }
mkdir -p "$out/docs"
pictures=()
for shot in june:2024-06-20 december:2024-12-21; do
  for time in 00:00 12:00; do
    day=${shot#*:}
    name=docs/daylight-${shot%%:*}-${time/:/}.png
    printf 'clock %s %s:00\nwait 1\nshot %s\n' "$day" "$time" "$out/$name" |
      "$build/orvantilex-script" --daylight - >/dev/null
    pictures+=("$name")
  done
done
[ "$check" -eq 1 ] || echo "wrote ${pictures[*]}"
generated_finish "${pictures[@]}"
