# shellcheck shell=bash
# The steps of tools/test.sh (sourced; tests/test_steps.sh drives them against a small ctest
# project of its own): each step a line or two, what its tools print in a log of its own, the end
# of that log when it fails, and at the close every test and check that was skipped, once each.
# The caller sets top and jobs, and runs under set -euo pipefail.
# shellcheck disable=SC2154 # top and jobs are the caller's
started=$SECONDS
step_started=$SECONDS
skipped_tests=()  # "NAME (DIR, DIR...)" in the order first skipped
skipped_checks=() # what a checker said it skipped, as it said it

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
# note_skipped NAME WHERE: NAME was skipped in WHERE; a name skipped again elsewhere gains the
# place.
note_skipped() {
    local i
    for i in "${!skipped_tests[@]}"; do
        if [ "${skipped_tests[$i]%% (*}" = "$1" ]; then
            case "${skipped_tests[$i]}" in
            *"($2)" | *"($2, "* | *", $2)" | *", $2, "*) ;;
            *) skipped_tests[i]="${skipped_tests[$i]%)}, $2)" ;;
            esac
            return 0
        fi
    done
    skipped_tests+=("$1 ($2)")
}
# run_tests DIR LOG CTEST_OPTIONS...: runs DIR's tests with their output in DIR/LOG (each run of
# a folder its own LOG, so that a later run keeps an earlier one's), an empty selection counting
# as a failure; prints the summary, each skipped test's own reason, and on a failure the output of
# each test that did not pass.
run_tests() {
    local dir=$1 log="$1/$2" status=0
    shift 2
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
    local name reason
    while read -r name; do
        note_skipped "$name" "$(basename "$dir")"
        # What the test said (its SKIP: line), from the run's whole output.
        reason=$(awk -v name="$name" '
            /^[0-9]+\/[0-9]+ Test: / { current = substr($0, index($0, ": ") + 2) }
            current == name && /^SKIP: / { print substr($0, 7); exit }' \
            "$dir/Testing/Temporary/LastTest.log" 2>/dev/null || true)
        echo "   skipped $name: ${reason:-(it gave no reason)}"
    done < <(sed -n 's/^[[:space:]]*[0-9]* - \([^ ]*\) (Skipped)$/\1/p' "$log")
}
# note_skipped_checks LOG: the checks LOG says were skipped ("...: skipped WHAT" lines).
note_skipped_checks() {
    local what
    while IFS= read -r what; do
        skipped_checks+=("$what")
    done < <(sed -n 's/^[a-z_]*: skipped //p' "$1")
}
# closing_line: that every test passed, in how long, and everything that did not run.
closing_line() {
    local line="== all tests passed in $((SECONDS - started)) s"
    if [ ${#skipped_tests[@]} -gt 0 ]; then
        local joined
        joined=$(printf '%s, ' "${skipped_tests[@]}")
        line+="; skipped (status 77): ${joined%, }"
    fi
    if [ ${#skipped_checks[@]} -gt 0 ]; then
        local joined
        joined=$(printf '%s; ' "${skipped_checks[@]}")
        line+="; checks skipped: ${joined%; }"
    fi
    echo "$line"
}
