#!/usr/bin/env bash
# Builds everything and runs every test: the suite and the package tests (the .deb installed in a
# fresh Debian root), then the real-window tests side by side, each on a virtual display of its
# own; the unit suite again built with clang, and again under AddressSanitizer and
# UndefinedBehaviorSanitizer with four of the window tests beside it; the script parser
# under libFuzzer for a bounded time, the benchmarks once, and the window program's idle cost. The
# monkey run takes a new seed each time (set ORV_MONKEY_SEED to repeat one); ORV_FUZZ_SECONDS
# bounds the fuzzing (180 when unset); ORV_JOBS sets how many jobs build and test at once (all
# cores when unset).
# The web page is built with emscripten (tools/web.sh) and tested in headless Chromium, a step of
# its own.
# Each build states all its options, so whatever configured a build folder before, every test is
# built and run. What apt, the compilers, ctest and the fuzzer print goes to a log in the build
# folder (each ctest run its own); a step that fails shows the end of its log (and ctest the output
# of the failed tests). A skipped test shows its reason; the closing line names every test and
# every generator check that was skipped.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=${ORV_JOBS:-$(nproc)}
# shellcheck source=tools/test_steps.sh
source "$top/tools/test_steps.sh"

step "packages: what the build, the tests and the generators' checks need"
bash "$top/tools/deps.sh" test | sed 's/^/   /'
# Without the generators' packages their checks are skipped, and the closing line says so.
bash "$top/tools/deps.sh" generators | sed 's/^/   /' ||
    echo "   the generators' packages could not be installed (above): the checks that need them skip"
step_done

step "build"
build_tree "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DORV_WINDOW=ON -DORV_BENCH=ON \
    -DORV_SANITIZE=OFF -DORV_FUZZ=OFF
step_done
step "tests"
run_tests "$top/build" ctest.log --timeout 1800 -LE 'window|web'
# The real-window tests side by side, in a run of their own: their chimes are checked to the
# millisecond against real sound servers, which the package tests' builds, taking every core,
# would starve.
run_tests "$top/build" ctest-window.log --timeout 1800 -L window
step_done

step "the web page: its build and its tests in headless Chromium"
# The first of them, web_page_build, runs `bash tools/web.sh build`.
run_tests "$top/build" ctest-web.log --timeout 600 -L web
step_done

step "generators: each one's --check against the committed files"
run_logged "$top/build/check_generated.log" bash "$top/tools/check_generated.sh" "$top/build"
# Each generator's result under its name (two of them check 5 files, two 4).
awk '/^-- / { name = substr($0, 4) } /^check: / { print "   " name ": " substr($0, 8) } /^check_generated: / { print "   " $0 }' \
    "$top/build/check_generated.log"
note_skipped_checks "$top/build/check_generated.log"
step_done

step "build and tests with clang"
build_tree "$top/build-clang" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DBUILD_TESTING=ON \
    -DORV_WINDOW=ON -DORV_BENCH=OFF -DORV_SANITIZE=OFF -DORV_FUZZ=OFF
# The unit suite only: the window scenes ran against the GCC build above, and the window host's
# code is built here too, every warning an error.
run_tests "$top/build-clang" ctest.log --timeout 900 -LE 'window|package|web'
step_done

step "tests under AddressSanitizer and UndefinedBehaviorSanitizer"
build_tree "$top/build-asan" -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON -DORV_WINDOW=ON -DORV_BENCH=OFF \
    -DORV_SANITIZE=ON -DORV_FUZZ=OFF
# A virtual day of monkey input instead of three: the sanitized debug build polls about ten
# times slower (eight hours, some 200 steps, once never opened the about box its checks need).
# The real-window and package tests ran above. Of the window tests, those that drive the
# presenting code hardest (any window size, many partial presents, no display) and a compositor lost under the window (an ending after the sound output opened, with SDL's
# allocations counted) run once more against the sanitized program, in the same run as the unit
# suite: they mostly wait on their displays while it computes.
sanitized_windows='e2e_window_(sizes|present_matches|no_display|wayland_lost)'
other_windows=$(ctest --test-dir "$top/build-asan" -N -L window | sed -n 's/^ *Test *#[0-9]*: //p' |
    grep -vxE "$sanitized_windows" | paste -sd '|' || true)
ORV_MONKEY_HOURS=24 ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_tests "$top/build-asan" ctest.log --timeout 1800 -LE 'package|web' -E "^(${other_windows:-no window tests})\$"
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

closing_line
