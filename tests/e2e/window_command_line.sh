#!/usr/bin/env bash
# The command line, on a display where a window could open: --help and --version print and end
# with status 0 at once, unknown options say so in one line followed by the usage and end with 2,
# wrong values end with 2 and one line naming the option and the value; none opens a window. A
# screensaver window that does not exist is a one-line error with status 1.
source "$(dirname "$0")/lib.sh"
start_display

# run_cli NAME WANT_STATUS ARGS...: runs the program, which must end within 2 s with that status
# and no window; leaves its output in $WORK/out and $WORK/err.
run_cli() {
    local name=$1 want=$2 status=0
    shift 2
    timeout 2 "$ORV_WINDOW_BIN" "$@" >"$WORK/out" 2>"$WORK/err" || status=$?
    [ "$status" != 124 ] || fail "$name: still running after 2 s"
    [ "$status" = "$want" ] || fail "$name: status $status, not $want ($(head -2 "$WORK/err"))"
    ! xdotool search --name Orvantilex >/dev/null 2>&1 || fail "$name: a window opened"
}

version=$(sed -n 's/^project(orvantilex VERSION \([0-9.]*\).*/\1/p' "$E2E_DIR/../../CMakeLists.txt")
run_cli "--version" 0 --version
[ "$(cat "$WORK/out")" = "orvantilex $version" ] || fail "--version printed '$(cat "$WORK/out")', not 'orvantilex $version'"
[ ! -s "$WORK/err" ] || fail "--version wrote to standard error"
note "--version: $(cat "$WORK/out")"

for help in --help -h; do
    run_cli "$help" 0 "$help"
    head -1 "$WORK/out" | grep -q '^Usage: orvantilex ' || fail "$help: no usage line: $(head -1 "$WORK/out")"
    for option in --fullscreen --window --scale --mute --quiet-hours --root --window-id --chimes --export-year --version; do
        grep -q -- "$option" "$WORK/out" || fail "$help does not describe $option"
    done
    [ ! -s "$WORK/err" ] || fail "$help wrote to standard error"
done
note "--help: $(wc -l <"$WORK/out") lines"

# Unknown options: the line, then the usage, on standard error.
for unknown in --frobnicate -x --mute=1; do
    run_cli "$unknown" 2 "$unknown"
    line=$(head -1 "$WORK/err")
    case "$line" in "orvantilex: "*"${unknown%%=*}"*) ;; *) fail "$unknown: first line '$line' does not name it" ;; esac
    sed -n 2p "$WORK/err" | grep -q '^Usage: orvantilex ' || fail "$unknown: no usage after the line"
    [ ! -s "$WORK/out" ] || fail "$unknown wrote to standard output"
    note "$unknown: $line"
done

# Wrong values: exactly one line, naming the option and the value.
bad_values=(
    "--scale|0" "--scale|abc" "--scale|17" "--quiet-hours|25-3" "--quiet-hours|7-7" "--quiet-hours|22"
    "--export-year|0" "--export-year|10000" "--window-id|abc"
)
for entry in "${bad_values[@]}"; do
    IFS='|' read -r option value <<<"$entry"
    run_cli "$option $value" 2 "$option" "$value" "$WORK/out.png"
    [ "$(wc -l <"$WORK/err")" = 1 ] || fail "$option $value: $(wc -l <"$WORK/err") lines on standard error, not 1"
    grep -q -- "^orvantilex: $option: '$value' " "$WORK/err" || fail "$option $value: the line does not name both: $(cat "$WORK/err")"
    note "$option $value: $(cat "$WORK/err")"
done
[ ! -e "$WORK/out.png" ] || fail "a refused export wrote its file"

run_cli "--scale without a value" 2 --scale
grep -q "^orvantilex: --scale needs a value$" "$WORK/err" || fail "--scale alone: $(cat "$WORK/err")"
XSCREENSAVER_WINDOW=nowhere run_cli "--root with a wrong XSCREENSAVER_WINDOW" 2 --root
note "XSCREENSAVER_WINDOW=nowhere --root: $(cat "$WORK/err")"
run_cli "--window-id of no window" 1 --window-id 0x7654321
[ "$(wc -l <"$WORK/err")" = 1 ] && grep -q "0x7654321" "$WORK/err" || fail "--window-id of no window: $(cat "$WORK/err")"
note "--window-id 0x7654321: $(cat "$WORK/err")"
echo "PASS"
