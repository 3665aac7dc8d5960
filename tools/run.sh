#!/usr/bin/env bash
# Builds the program and starts it in a window; arguments go to the program. The build folder is
# configured as tools/test.sh leaves it (tests on), so the two can follow each other in any order.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/tools/deps.sh" build
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORV_WINDOW=ON >/dev/null
cmake --build "$top/build" -j"$(nproc)" --target orvantilex
exec "$top/build/orvantilex" "$@"
