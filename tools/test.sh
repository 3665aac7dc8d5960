#!/usr/bin/env bash
# Builds everything and runs every test: the suite, the real-window tests under a virtual display,
# the suite again under AddressSanitizer and UndefinedBehaviorSanitizer, the script parser under
# libFuzzer for a bounded time, the benchmarks once, and the window program's idle cost. The monkey run takes a new seed each time
# (set ORV_MONKEY_SEED to repeat one); ORV_FUZZ_SECONDS bounds the fuzzing (180 when unset).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
bash "$top/tools/deps.sh" test

echo "== build"
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" -j"$jobs"
echo "== tests"
ctest --test-dir "$top/build" -j"$jobs" --output-on-failure --timeout 900

echo "== build and tests with clang"
cmake -S "$top" -B "$top/build-clang" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DORV_BENCH=OFF >/dev/null
cmake --build "$top/build-clang" -j"$jobs"
ctest --test-dir "$top/build-clang" -j"$jobs" --output-on-failure --timeout 900

echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S "$top" -B "$top/build-asan" -DCMAKE_BUILD_TYPE=Debug -DORV_SANITIZE=ON -DORV_BENCH=OFF >/dev/null
cmake --build "$top/build-asan" -j"$jobs"
# Eight virtual hours of monkey input instead of three days: the sanitized debug build polls
# about ten times slower.
ORV_MONKEY_HOURS=8 ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$top/build-asan" -j"$jobs" --output-on-failure --timeout 1800 -LE window

echo "== script parser under libFuzzer"
cmake -S "$top" -B "$top/build-fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORV_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$top/build-fuzz" -j"$jobs"
mkdir -p "$top/build-fuzz/corpus" "$top/build-fuzz/crashes"
# New inputs go to the build's corpus; the seeds in tests/fuzz/corpus stay as they are. A crash,
# a sanitizer report or a failed check in the target stops the fuzzer with a non-zero status.
"$top/build-fuzz/fuzz_script" -max_total_time="${ORV_FUZZ_SECONDS:-180}" -timeout=10 -rss_limit_mb=2048 \
  -dict="$top/tests/fuzz/script.dict" -artifact_prefix="$top/build-fuzz/crashes/" -print_final_stats=1 \
  "$top/build-fuzz/corpus" "$top/tests/fuzz/corpus"

if [ -x "$top/build/orvantilex-bench" ]; then
  echo "== benchmarks"
  "$top/build/orvantilex-bench" --benchmark_min_time=0.05
fi
echo "== idle cost of the window program, beside xclock"
bash "$top/tools/check_idle.sh" "$top/build" 30

echo "== all tests passed"
