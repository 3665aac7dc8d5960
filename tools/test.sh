#!/usr/bin/env bash
# Builds everything and runs every test: the suite with the real-window tests under a virtual
# display and the package tests (the .deb installed in a fresh Debian root), the suite again built
# with clang and again under AddressSanitizer and UndefinedBehaviorSanitizer, the script parser
# under libFuzzer for a bounded time, the benchmarks once, and the window program's idle cost. The
# monkey run takes a new seed each time (set ORV_MONKEY_SEED to repeat one); ORV_FUZZ_SECONDS
# bounds the fuzzing (180 when unset); ORV_JOBS sets how many jobs build and test at once (all
# cores when unset).
# The web page is built with emscripten (tools/web.sh) and tested in headless Chromium, a step of
# its own.
# Each build states all its options, so whatever configured a build folder before, every test is
# built and run. What the compilers, ctest and the fuzzer print goes to a log in the build folder;
# a step that fails shows the end of its log (and ctest the output of the failed tests).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=${ORV_JOBS:-$(nproc)}
bash "$top/tools/deps.sh" test
# The generators' packages, for their checks below; without them those checks are skipped.
bash "$top/tools/deps.sh" generators || echo "   the generators' packages could not be installed: their checks skip"
started=$SECONDS
step_started=$SECONDS
skipped=()

step() {
    echo "== $*"
    step_started=$SECONDS
}
step_done() {
    echo "   ($((SECONDS - step_started)) s)"
}
# run_logged LOG COMMAND...: COMMAND's output goes to LOG; when it fails, the end of LOG shows.
run_logged() {
    local log=$1
    shift
    if ! "$@" >"$log" 2>&1; then
        tail -n 60 "$log"
        echo "FAILED: $* (whole log: $log)"
        exit 1
    fi
}
# build_tree DIR CMAKE_OPTIONS...: configures DIR with exactly these options and builds it all.
build_tree() {
    local dir=$1
    shift
    mkdir -p "$dir"
    # Every build fails on a compiler warning.
    run_logged "$dir/configure.log" cmake -S "$top" -B "$dir" -DORV_WERROR=ON "$@"
    run_logged "$dir/build.log" cmake --build "$dir" -j"$jobs"
    echo "   built $dir, $(grep -c 'warning:' "$dir/build.log" || true) compiler warnings"
}
# run_tests DIR CTEST_OPTIONS...: runs DIR's tests, an empty selection counting as a failure;
# prints the summary, and on a failure the output of each test that did not pass.
run_tests() {
    local dir=$1
    shift
    local log="$dir/ctest.log" status=0
    ctest --test-dir "$dir" -j"$jobs" --no-tests=error --output-on-failure "$@" >"$log" 2>&1 || status=$?
    if [ "$status" -ne 0 ]; then
        awk '/^ *Start +[0-9]+: / { next } /^ *[0-9]+\/[0-9]+ Test +#/ { show = ($0 !~ / Passed / && $0 !~ /Skipped/) } show' "$log" | tail -n 150
    fi
    if grep -q 'tests passed, ' "$log"; then
        sed -n '/tests passed, /,$p' "$log" | grep -v -e '^$' -e '^Errors while running CTest' | sed 's/^/   /'
    else
        tail -n 20 "$log"
    fi
    if [ "$status" -ne 0 ]; then
        echo "FAILED: tests in $dir (whole log: $log)"
        exit 1
    fi
    while read -r name; do
        skipped+=("$name")
    done < <(sed -n 's/^[[:space:]]*[0-9]* - \([^ ]*\) (Skipped)$/\1/p' "$log")
}

step "build"
build_tree "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DORV_WINDOW=ON -DORV_BENCH=ON \
    -DORV_SANITIZE=OFF -DORV_FUZZ=OFF
step_done
step "tests"
run_tests "$top/build" --timeout 1800 -LE web
step_done

step "the web page: its build and its tests in headless Chromium"
# The first of them, web_page_build, runs `bash tools/web.sh build`.
run_tests "$top/build" --timeout 600 -L web
step_done

step "generators: each one's --check against the committed files"
run_logged "$top/build/check_generated.log" bash "$top/tools/check_generated.sh" "$top/build"
grep -e '^check' "$top/build/check_generated.log" | sed 's/^/   /'
step_done

step "build and tests with clang"
build_tree "$top/build-clang" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DBUILD_TESTING=ON \
    -DORV_WINDOW=ON -DORV_BENCH=OFF -DORV_SANITIZE=OFF -DORV_FUZZ=OFF
run_tests "$top/build-clang" --timeout 900 -LE 'package|web'
step_done

step "tests under AddressSanitizer and UndefinedBehaviorSanitizer"
build_tree "$top/build-asan" -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON -DORV_WINDOW=ON -DORV_BENCH=OFF \
    -DORV_SANITIZE=ON -DORV_FUZZ=OFF
# Eight virtual hours of monkey input instead of three days: the sanitized debug build polls
# about ten times slower. The real-window and package tests ran above; four of the window tests
# run again below.
ORV_MONKEY_HOURS=8 ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_tests "$top/build-asan" --timeout 1800 -LE 'window|package|web'
# The window tests that drive the presenting code hardest (any window size, many partial
# presents, no display) and a compositor lost under the window (an ending after the sound output
# opened, with SDL's allocations counted) run once more against the sanitized program.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_tests "$top/build-asan" --timeout 900 -R 'e2e_window_(sizes|present_matches|no_display|wayland_lost)'
step_done

step "script parser under libFuzzer, ${ORV_FUZZ_SECONDS:-180} s"
build_tree "$top/build-fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORV_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++
mkdir -p "$top/build-fuzz/corpus" "$top/build-fuzz/crashes"
# New inputs go to the build's corpus; the seeds in tests/fuzz/corpus stay as they are. A crash,
# a sanitizer report or a failed check in the target stops the fuzzer with a non-zero status.
fuzz_log="$top/build-fuzz/fuzz.log"
fuzz_status=0
"$top/build-fuzz/fuzz_script" -max_total_time="${ORV_FUZZ_SECONDS:-180}" -timeout=10 -rss_limit_mb=2048 \
    -dict="$top/tests/fuzz/script.dict" -artifact_prefix="$top/build-fuzz/crashes/" -print_final_stats=1 \
    "$top/build-fuzz/corpus" "$top/tests/fuzz/corpus" >"$fuzz_log" 2>&1 || fuzz_status=$?
if [ "$fuzz_status" -ne 0 ]; then
    tail -n 60 "$fuzz_log"
    echo "FAILED: the fuzzer stopped with status $fuzz_status (whole log: $fuzz_log; inputs in build-fuzz/crashes)"
    exit 1
fi
grep -E '^(Done |stat::)' "$fuzz_log" | sed 's/^/   /'
step_done

if [ -x "$top/build/orvantilex-bench" ]; then
    step "benchmarks"
    # Google Benchmark 1.8 and later (Debian 13) want the unit; 1.7 (Debian 12) refuses it.
    min_time=0.05s
    "$top/build/orvantilex-bench" --benchmark_min_time=$min_time --benchmark_list_tests >/dev/null 2>&1 || min_time=0.05
    "$top/build/orvantilex-bench" --benchmark_min_time=$min_time
    step_done
fi
step "idle cost of the window program, beside xclock"
bash "$top/tools/check_idle.sh" "$top/build" 30
step_done

if [ ${#skipped[@]} -gt 0 ]; then
    echo "== all tests passed in $((SECONDS - started)) s; skipped (status 77): ${skipped[*]}"
else
    echo "== all tests passed in $((SECONDS - started)) s"
fi
