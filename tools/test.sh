#!/usr/bin/env bash
# Builds everything and runs every test: the suite, the real-window tests under a virtual display,
# the suite again under AddressSanitizer and UndefinedBehaviorSanitizer, and the benchmarks once.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
bash "$top/tools/deps.sh" test

echo "== build"
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" -j"$jobs"
echo "== tests"
ctest --test-dir "$top/build" -j"$jobs" --output-on-failure --timeout 900

echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S "$top" -B "$top/build-asan" -DCMAKE_BUILD_TYPE=Debug -DORV_SANITIZE=ON -DORV_BENCH=OFF >/dev/null
cmake --build "$top/build-asan" -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$top/build-asan" -j"$jobs" --output-on-failure --timeout 1800 -LE window

if [ -x "$top/build/orvantilex-bench" ]; then
  echo "== benchmarks"
  "$top/build/orvantilex-bench" --benchmark_min_time=0.05
fi
echo "== all tests passed"
