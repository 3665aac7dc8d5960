#!/usr/bin/env bash
# Builds the program and starts it in a window.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/tools/deps.sh" build
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DORV_BENCH=OFF >/dev/null
cmake --build "$top/build" -j"$(nproc)" --target orvantilex
exec "$top/build/orvantilex" "$@"
