#!/bin/bash
# Exports respect what they overwrite, in both programs (orvantilex --export-year, and the runner's
# --export-year and script shot): a regular file or a new name is replaced whole, keeping the old
# file's mode and owner; a device, a FIFO or standard output is written into and stays what it
# is; a symbolic link is followed to its target; a folder is refused with "Is a directory"; and
# nothing is left behind in the folder after any failure, a signal or a file size limit included.
# As root the table runs in a mount namespace of its own on a tmpfs, where copies of /dev/null and
# /dev/full are made with mknod; elsewhere those cases are skipped with the reason.
# Usage: export_targets.sh ORVANTILEX_SCRIPT [ORVANTILEX]
set -u
RUNNER=$(realpath "$1")
WINDOW=${2:+$(realpath "$2")}
if [ "$(id -u)" = 0 ] && [ -z "${EXPORT_TARGETS_INSIDE:-}" ] && unshare -m true 2>/dev/null; then
    exec unshare -m env EXPORT_TARGETS_INSIDE=1 bash "$0" "$@"
fi
source "$(dirname "$0")/script_checks.sh"
devices=0
if [ -n "${EXPORT_TARGETS_INSIDE:-}" ] && mount -t tmpfs tmpfs "$work" && cd "$work" &&
    mknod probe c 1 3 && echo x >probe; then
    devices=1
    rm -f probe
    trap 'cd / && umount -l "$work" && rm -rf "$work"' EXIT
else
    echo "skipped: the device cases (not root, or no private mount namespace with a tmpfs here)"
fi
umask 022

# The writers: each takes the target and leaves its status in status, its first error line in err.
# A script's shot takes "-" as a file name; the command lines take it as standard output.
SHOT_SCRIPT="clock 2024-06-15 12:00:01
wait 0.1
shot %s
wait 0.1
"
write_with() {  # WRITER TARGET [redirection of standard output: FILE]
    local writer=$1 target=$2 out=${3:-/dev/null}
    case $writer in
    window) "$WINDOW" --export-year 2024 "$target" >"$out" 2>"$work/err" ;;
    runner) "$RUNNER" --export-year 2024 "$target" >"$out" 2>"$work/err" ;;
    shot)
        # shellcheck disable=SC2059
        printf "$SHOT_SCRIPT" "$target" >../shot.script
        "$RUNNER" ../shot.script >"$out" 2>"$work/err"
        ;;
    esac
    status=$?
    reason=$(head -n1 "$work/err")
}
message_for() {  # WRITER TARGET REASON: the line each program says it with
    case $1 in
    window) echo "orvantilex: cannot write the year page to '$2': $3" ;;
    runner) echo "cannot write the year page to '$2': $3" ;;
    shot) echo "shot $2: $3" ;;
    esac
}
writers=(runner shot)
[ -n "$WINDOW" ] && writers+=(window)

nothing_hidden() { [ -z "$(find "$work" -name '.orvantilex-shot-*' -print -quit)" ]; }
same_bytes() { cmp -s "$1" "$2"; }

mkdir refs
for writer in "${writers[@]}"; do
    mkdir -p case && cd case || exit 1
    write_with "$writer" ref.png
    check "$writer: a reference picture" [ $status -eq 0 -a "$(head -c4 ref.png | tail -c3)" = PNG ]
    mv ref.png "../refs/$writer.png"
    cd .. && rm -rf case
done

# The table: name | setup (in a fresh folder) | target | status | reason | a check afterwards.
# REF is the writer's reference picture; OUT what it wrote to standard output.
cases=(
    "a new name||new.png|0||same_bytes new.png \$REF && [ \"\$(stat -c %a new.png)\" = 644 ]"
    "a file of mode 640|echo old >f; chmod 640 f|f|0||same_bytes f \$REF && [ \"\$(stat -c %a f)\" = 640 ]"
    "a link to a file|echo old >real; ln -s real link|link|0||[ -L link ] && same_bytes real \$REF"
    "a relative link from another folder|echo old >real; mkdir sub; ln -s ../real sub/link|sub/link|0||[ -L sub/link ] && same_bytes real \$REF"
    "a link to a name not there yet|ln -s made.png dangling|dangling|0||[ -L dangling ] && same_bytes made.png \$REF"
    "a link through a linked folder|mkdir d; ln -s d e; echo old >d/f|e/f|0||[ -L e ] && same_bytes d/f \$REF"
    "a FIFO with a reader|mkfifo fifo; cat fifo >got & reader=\$!|fifo|0||sleep 0.2; [ -p fifo ] && same_bytes got \$REF"
    "a folder|mkdir dd|dd|1|Is a directory|[ -d dd ] && [ -z \"\$(ls -A dd)\" ]"
    "a folder with a slash|mkdir dd|dd/|1|Is a directory|[ -d dd ] && [ -z \"\$(ls -A dd)\" ]"
    "a folder that is not empty|mkdir dd; echo x >dd/x|dd/|1|Is a directory|[ \"\$(ls -A dd)\" = x ]"
    "this folder||.|1|Is a directory|[ -z \"\$(ls -A)\" ]"
    "the root folder||/|1|Is a directory|[ -z \"\$(ls -A)\" ]"
    "a new name with a slash||new/|1|Is a directory|[ -z \"\$(ls -A)\" ]"
    "a missing folder||no/such.png|1|No such file or directory|[ -z \"\$(ls -A)\" ]"
    "a name under a file|echo x >f|f/x.png|1|Not a directory|[ \"\$(cat f)\" = x ]"
)
if [ "$(id -u)" = 0 ]; then
    cases+=("a private file of another owner|echo old >f; chown 4321:4322 f; chmod 600 f|f|0||same_bytes f \$REF && [ \"\$(stat -c '%a %u %g' f)\" = '600 4321 4322' ]")
else
    echo "skipped: a private file of another owner (only root may give a file to another owner)"
fi
if [ $devices = 1 ]; then
    cases+=(
        "a copy of /dev/null|mknod null c 1 3|null|0||[ -c null ] && [ \"\$(ls -A)\" = null ]"
        "a copy of /dev/full|mknod full c 1 7|full|1|No space left on device|[ -c full ] && [ \"\$(ls -A)\" = full ]"
        "a link to a copy of /dev/null|mknod null c 1 3; ln -s null link|link|0||[ -c null ] && [ -L link ]"
    )
fi

for writer in "${writers[@]}"; do
    REF="$work/refs/$writer.png"
    for entry in "${cases[@]}"; do
        IFS='|' read -r name setup target want_status want_reason after <<<"$entry"
        mkdir case && cd case || exit 1
        eval "$setup"
        write_with "$writer" "$target"
        check "$writer, $name: status $want_status" [ "$status" = "$want_status" ]
        if [ -n "$want_reason" ]; then
            check "$writer, $name: says '$want_reason'" [ "$reason" = "$(message_for "$writer" "$target" "$want_reason")" ]
        fi
        check "$writer, $name: as it should be afterwards" eval "$after"
        check "$writer, $name: nothing hidden left" nothing_hidden
        # A reader the writer never reached would wait for ever.
        [ -z "${reader:-}" ] || { kill "$reader" 2>/dev/null; wait "$reader" 2>/dev/null; reader=; }
        cd .. && rm -rf case
    done
done

# "-" and /dev/stdout on the command lines: standard output, whatever it is.
for writer in runner window; do
    [ "$writer" = window ] && [ -z "$WINDOW" ] && continue
    REF="$work/refs/$writer.png"
    mkdir case && cd case || exit 1
    bin=$RUNNER
    [ $writer = window ] && bin=$WINDOW
    "$bin" --export-year 2024 - 2>"$work/err" | cat >piped
    check "$writer: - into a pipe is the picture" same_bytes piped "$REF"
    # As /dev/stdout is, without touching the machine's own (a program that replaced it with a
    # file would break every other program's output).
    ln -s /proc/self/fd/1 stdout
    "$bin" --export-year 2024 stdout 2>"$work/err" | cat >piped
    check "$writer: a link to /proc/self/fd/1 into a pipe is the picture" same_bytes piped "$REF"
    check "$writer: the link is still a link" [ -L stdout ]
    rm stdout
    "$bin" --export-year 2024 - >redirected 2>"$work/err"
    check "$writer: - into a file is the picture" same_bytes redirected "$REF"
    "$bin" --export-year 2024 - >/dev/full 2>"$work/err"
    status=$?
    check "$writer: - into /dev/full: status 1 and the reason" \
        [ $status = 1 -a "$(head -n1 "$work/err")" = "$(message_for $writer - "No space left on device")" ]
    check "$writer: standard output: only what the test made" [ "$(ls -A | tr '\n' ' ')" = "piped redirected " ]
    cd .. && rm -rf case
done
# In a script "-" is a file's name.
mkdir case && cd case && write_with shot -
check "shot: - in a script is a file of that name" same_bytes ./- "$work/refs/shot.png"
cd .. && rm -rf case

# A file size limit: the write fails with its reason, the old file stays whole, nothing is left.
for writer in "${writers[@]}"; do
    mkdir case && cd case || exit 1
    echo "old picture" >page.png
    (ulimit -f 4 && write_with "$writer" page.png && echo "$status|$reason" >../limited)
    IFS='|' read -r status reason <../limited
    check "$writer, a file size limit: status 1" [ "$status" = 1 ]
    check "$writer, a file size limit: says why" [ "$reason" = "$(message_for "$writer" page.png "File too large")" ]
    check "$writer, a file size limit: the old file whole, nothing else" \
        [ "$(cat page.png)" = "old picture" -a "$(ls -A | tr '\n' ' ')" = "page.png " ]
    cd .. && rm -rf case
done

# SIGTERM, SIGINT and SIGHUP while the temporary is there: the process ends as the signal says and
# takes the temporary with it. Pages at scale 8, or a script of many shots, give the time to see it.
many_shots() {
    printf 'clock 2024-06-15 12:00:01\nwait 0.1\n'
    for _ in $(seq 400); do printf 'shot page.png\nwait 0.01\n'; done
}
many_shots >many.script
# Job control: a background job of a shell without it would ignore SIGINT.
set -m
start_writer() {
    case $1 in
    window) "$WINDOW" --export-year 2024 --scale 8 page.png 2>/dev/null & ;;
    runner) "$RUNNER" --export-year 2024 --scale 8 page.png 2>/dev/null & ;;
    shot) "$RUNNER" ../many.script >/dev/null 2>&1 & ;;
    esac
    pid=$!
}
for writer in "${writers[@]}"; do
    for signal in TERM INT HUP; do
        seen=0 runs=0
        while [ $runs -lt 10 ]; do
            runs=$((runs + 1))
            mkdir case && cd case || exit 1
            echo "old picture" >page.png
            start_writer "$writer"
            SECONDS=0
            until compgen -G '.orvantilex-shot-*' >/dev/null || [ $SECONDS -ge 5 ] || ! kill -0 $pid 2>/dev/null; do :; done
            if compgen -G '.orvantilex-shot-*' >/dev/null; then
                seen=$((seen + 1))
            fi
            kill -s $signal $pid 2>/dev/null
            { wait $pid; } 2>/dev/null
            leftover=$(ls -A | tr '\n' ' ')
            cd .. && rm -rf case
            [ "$leftover" = "page.png " ] || break
        done
        check "$writer, SIG$signal while writing ($seen of $runs runs caught the temporary): only the page left" \
            [ "$leftover" = "page.png " ]
        check "$writer, SIG$signal: the temporary was seen at least once" [ $seen -gt 0 ]
    done
done

exit $failed
