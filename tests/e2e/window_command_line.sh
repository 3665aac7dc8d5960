#!/usr/bin/env bash
# The command line, on a display where a window could open: --help and --version print and end
# with status 0 at once, unknown options say so in one line followed by the usage and end with 2,
# wrong values end with 2 and one line naming the option and the value; none opens a window. A
# screensaver window that does not exist is a one-line error with status 1. --export-year writes the
# script runner's year page at the scale asked for, and says in one line when it cannot.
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
# The year page export through the window program: the script runner's page, each pixel doubled.
for year in 2024 2049; do
    run_cli "--export-year $year --scale 2" 0 --export-year "$year" --scale 2 "$WORK/page_$year.png"
    [ ! -s "$WORK/err" ] || fail "--export-year $year wrote to standard error: $(cat "$WORK/err")"
    script_shot "$WORK/script_$year.png" "clock $year-06-15 12:00:01
wait 0.1
key Enter
wait 0.2"
    "$IM_CONVERT" "$WORK/script_$year.png" -sample 200% "$WORK/script_${year}_2x.png"
    size=$("$IM_CONVERT" "$WORK/page_$year.png" -format '%wx%h' info:-)
    [ "$size" = 1280x960 ] || fail "--export-year $year --scale 2 wrote a ${size} picture"
    d=$(differing_pixels "$WORK/page_$year.png" "$WORK/script_${year}_2x.png")
    note "--export-year $year --scale 2: $size, $d pixels differ from the script runner's page doubled"
    [ "$d" = 0 ] || fail "--export-year $year is not the script runner's page"
done
run_cli "--export-year into a missing folder" 1 --export-year 2024 "$WORK/no/such/folder/page.png"
[ "$(wc -l <"$WORK/err")" = 1 ] && grep -q "^orvantilex: .*no/such/folder/page.png" "$WORK/err" ||
    fail "--export-year into a missing folder: $(cat "$WORK/err")"
note "--export-year into a missing folder: $(cat "$WORK/err")"
echo "PASS"
