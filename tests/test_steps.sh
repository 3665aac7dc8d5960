#!/usr/bin/env bash
# The steps of tools/test.sh against real ctest runs of a small project made here, in two build
# folders, whose tests pass, skip (77, saying why) or fail as told: each run of a folder keeps its
# own log, a failure shows the failed test's output and names its log, a test skipped in several
# runs is named once with every folder it was skipped in, its reason shows, and the closing line
# names every skipped test and every skipped check.
# Usage: test_steps.sh SOURCE_DIR
set -euo pipefail
source_dir=$(cd "${1:?usage: test_steps.sh SOURCE_DIR}" && pwd)
command -v ctest >/dev/null 2>&1 || { echo "SKIP: ctest is not installed"; exit 77; }
# A path with a space, as a checkout may have.
work=$(mktemp -d "${TMPDIR:-/tmp}/orv steps.XXXXXX")
trap 'rm -rf "$work"' EXIT
problems=0
problem() {
    echo "FAIL: $*" >&2
    problems=$((problems + 1))
}

mkdir "$work/project"
cat >"$work/project/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.18)
project(steps NONE)
enable_testing()
add_test(NAME passes COMMAND sh -c "exit 0")
add_test(NAME needs_widget COMMAND sh -c "echo 'SKIP: no widget here'; exit 77")
add_test(NAME says_nothing COMMAND sh -c "exit 77")
add_test(NAME breaks COMMAND sh -c "echo 'FAIL: the frobnicator is broken'; exit 1")
set_tests_properties(needs_widget says_nothing PROPERTIES SKIP_RETURN_CODE 77)
EOF
for dir in build build-clang; do
    cmake -S "$work/project" -B "$work/$dir" >"$work/$dir.configure.log" 2>&1 ||
        { cat "$work/$dir.configure.log"; echo "FAIL: cannot configure the project"; exit 1; }
done

# steps SCRIPT: SCRIPT (bash) with tools/test_steps.sh sourced as tools/test.sh sources it;
# prints what it printed and its status last.
steps() {
    local status=0
    top=$source_dir jobs=2 bash -c 'set -euo pipefail; source "$top/tools/test_steps.sh"; '"$1" >"$work/out" 2>&1 || status=$?
    echo "status $status" >>"$work/out"
}
out_has() {  # what: the output holds the line
    grep -qxF -- "$2" "$work/out" || problem "$1: no line '$2' in:
$(cat "$work/out")"
}

# Runs that pass: two of one folder with logs of their own, one of another; then the close.
steps "run_tests '$work/build' ctest.log -R 'passes|needs_widget'
run_tests '$work/build' ctest-second.log -R 'says_nothing'
run_tests '$work/build-clang' ctest.log -R 'needs_widget|says_nothing'
printf 'check_generated: skipped map (node, npm and its packages)\ncheck: 3 files as committed\n' >'$work/checks.log'
note_skipped_checks '$work/checks.log'
closing_line"
out_has "passing runs" "status 0"
grep -q "Test #1: passes " "$work/build/ctest.log" || problem "the first run's log is not its own: $(cat "$work/build/ctest.log")"
grep -q says_nothing "$work/build/ctest-second.log" || problem "the second run's log is not its own"
grep -q says_nothing "$work/build/ctest.log" && problem "the second run of a folder wrote into the first one's log"
out_has "a skip's reason" "   skipped needs_widget: no widget here"
out_has "a skip without one" "   skipped says_nothing: (it gave no reason)"
closing=$(sed -n 's/^== all tests passed in [0-9]* s/== all tests passed in N s/p' "$work/out")
want="== all tests passed in N s; skipped (status 77): needs_widget (build, build-clang), says_nothing (build, build-clang); checks skipped: map (node, npm and its packages)"
[ "$closing" = "$want" ] || problem "the closing line is
  '$closing', not
  '$want'"

# Nothing skipped: the closing line says only that.
steps "run_tests '$work/build' ctest.log -R passes
closing_line"
out_has "nothing skipped" "status 0"
grep -qx '== all tests passed in [0-9]* s' "$work/out" || problem "with nothing skipped the closing line is: $(tail -2 "$work/out")"

# A failing run stops the steps, shows the failed test's output and names its log, which a run
# of the same folder after it (a later step, another time) leaves as it is.
steps "run_tests '$work/build' ctest.log -R 'passes|breaks'
echo 'not reached'"
out_has "a failure" "status 1"
out_has "a failure's log" "FAILED: tests in $work/build (whole log: $work/build/ctest.log)"
out_has "the failed test's output" "FAIL: the frobnicator is broken"
grep -q 'not reached' "$work/out" && problem "the steps went on after a failed run"
grep -q 'the frobnicator is broken' "$work/build/ctest.log" || problem "the failed run's log lacks the test's output"
steps "run_tests '$work/build' ctest-second.log -R passes"
grep -q 'the frobnicator is broken' "$work/build/ctest.log" || problem "a later run of the folder overwrote the failed run's log"

# An empty selection is a failure, not a pass.
steps "run_tests '$work/build' ctest.log -R no_such_test"
out_has "an empty selection" "status 1"

[ "$problems" = 0 ] || { echo "FAIL: $problems problems (above)"; exit 1; }
echo "PASS"
