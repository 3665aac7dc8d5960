#!/bin/bash
# Exports respect what they overwrite, in both programs (orvantilex --export-year, and the runner's
# --export-year and script shot): a regular file or a new name is replaced whole, keeping the old
# file's mode and owner; a device, a FIFO or standard output is written into and stays what it
# is; a symbolic link is followed to its target; a folder is refused with "Is a directory"; and
# nothing is left behind in the folder after any failure, a signal or a file size limit included.
# A file that may be written but not replaced by a rename (its folder takes no new file, a sticky
# folder keeps it for its owner, it has other hard links, something is mounted on it) is written
# in place, keeping its inode, mode and owner, as a shell's ">" would; and a path as long as the
# system takes (4,095 bytes, 255 in a name) is written like any other.
# As root the table runs in a mount namespace of its own on a tmpfs, where copies of /dev/null and
# /dev/full are made with mknod and files are mounted on; a test user of its own writes where root
# would ignore the modes; elsewhere those cases are skipped with the reason.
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
# as_user, when set, is the command that runs them as the test user.
as_user=()
write_with() {  # WRITER TARGET [redirection of standard output: FILE]
    local writer=$1 target=$2 out=${3:-/dev/null}
    case $writer in
    window) "${as_user[@]}" "$WINDOW" --export-year 2024 "$target" >"$out" 2>"$work/err" ;;
    runner) "${as_user[@]}" "$RUNNER" --export-year 2024 "$target" >"$out" 2>"$work/err" ;;
    shot)
        # shellcheck disable=SC2059
        printf "$SHOT_SCRIPT" "$target" >../shot.script
        "${as_user[@]}" "$RUNNER" ../shot.script >"$out" 2>"$work/err"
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

# Relative names as long as the system takes: LENGTH bytes of folders of up to 250 bytes each.
long_folder() {
    local length=$1 path="" part
    part=$(printf '%250s' '' | tr ' ' d)
    while [ $((length - ${#path})) -gt 251 ]; do path+=$part/; done
    path+=$(printf '%*s' $((length - ${#path})) '' | tr ' ' e)
    printf %s "$path"
}
F4079=$(long_folder 4079)  # with "/p.png", 4,085 bytes
F4080=$(long_folder 4080)
F3839=$(long_folder 3839)
N14=$(printf '%14s' '' | tr ' ' n)  # after F4080 and its slash, 4,095 bytes
N255=$(printf '%255s' '' | tr ' ' n)  # after F3839 and its slash, 4,095 bytes

# The table: name | setup (in a fresh folder) | target | status | reason | a check afterwards.
# REF is the writer's reference picture; OUT what it wrote to standard output. The target is
# expanded, so a long one can be named by its variable.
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
    "a file replaced by a rename is a new file|echo old >f; ino=\$(stat -c %i f)|f|0||same_bytes f \$REF && [ \"\$(stat -c %i f)\" != \"\$ino\" ]"
    "a file with another hard link|echo old >f; ln f g; ino=\$(stat -c %i f)|f|0||same_bytes f \$REF && same_bytes g \$REF && [ \"\$(stat -c '%h %i' g)\" = \"2 \$ino\" ]"
    "a link to a file with another hard link|echo old >f; ln f g; ln -s g link|link|0||[ -L link ] && same_bytes f \$REF && [ \"\$(stat -c %h f)\" = 2 ]"
    "a new name, 4,085 bytes relative|mkdir -p \$F4079|\$F4079/p.png|0||same_bytes \$F4079/p.png \$REF && [ \"\$(ls -A \$F4079)\" = p.png ]"
    "a file of mode 600, 4,085 bytes relative|mkdir -p \$F4079; echo old >\$F4079/p.png; chmod 600 \$F4079/p.png|\$F4079/p.png|0||same_bytes \$F4079/p.png \$REF && [ \"\$(stat -c %a \$F4079/p.png)\" = 600 ]"
    "a file in a 4,080-byte folder, 4,095 bytes in all|mkdir -p \$F4080; echo old >\$F4080/\$N14|\$F4080/\$N14|0||same_bytes \$F4080/\$N14 \$REF && [ \"\$(ls -A \$F4080)\" = \$N14 ]"
    "a new 255-byte name, 4,095 bytes in all|mkdir -p \$F3839|\$F3839/\$N255|0||same_bytes \$F3839/\$N255 \$REF && [ \"\$(ls -A \$F3839)\" = \$N255 ]"
    "a link to a file 4,085 bytes away|mkdir -p \$F4079; echo old >\$F4079/p.png; ln -s \$F4079/p.png link|link|0||[ -L link ] && same_bytes \$F4079/p.png \$REF"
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
        "a file something is mounted on|echo old >f; echo other >src; mount --bind src f|f|0||umount f && same_bytes src \$REF && [ \"\$(cat f)\" = old ]"
    )
fi

# Cases for the test user, in folders of root's: root itself may write anywhere.
TEST_USER=orv-export
user_cases=()
if [ "$(id -u)" != 0 ]; then
    echo "skipped: the cases of a user who may write a file but not its folder (only root may make the test user)"
elif ! id "$TEST_USER" >/dev/null 2>&1 &&
    ! useradd --system -M -d /nonexistent -s /usr/sbin/nologin "$TEST_USER" 2>/dev/null && ! id "$TEST_USER" >/dev/null 2>&1; then
    echo "skipped: the cases of a user who may write a file but not its folder (cannot make the user $TEST_USER)"
elif ! command -v setpriv >/dev/null; then
    echo "skipped: the cases of a user who may write a file but not its folder (no setpriv to run as $TEST_USER)"
else
    chmod 755 "$work"
    user_cases=(
        "a writable file in a read-only folder|mkdir ro; echo old >ro/f; chmod 666 ro/f; ino=\$(stat -c %i ro/f)|ro/f|0||same_bytes ro/f \$REF && [ \"\$(stat -c '%a %U %i' ro/f)\" = \"666 root \$ino\" ] && [ \"\$(ls -A ro)\" = f ]"
        "root's 0666 file in a sticky folder|mkdir -m 1777 st; echo old >st/f; chmod 666 st/f; ino=\$(stat -c %i st/f)|st/f|0||same_bytes st/f \$REF && [ \"\$(stat -c '%a %U %i' st/f)\" = \"666 root \$ino\" ] && [ \"\$(ls -A st)\" = f ]"
        "a link to a writable file in a read-only folder|mkdir ro; echo old >ro/f; chmod 666 ro/f; mkdir -m 777 w; ln -s ../ro/f w/link|w/link|0||[ -L w/link ] && same_bytes ro/f \$REF && [ \"\$(ls -A ro)\" = f ]"
        "its own file in a sticky folder, replaced by a rename|mkdir -m 1777 st; echo old >st/f; chown $TEST_USER: st/f; ino=\$(stat -c %i st/f)|st/f|0||same_bytes st/f \$REF && [ \"\$(stat -c %U st/f)\" = $TEST_USER ] && [ \"\$(stat -c %i st/f)\" != \"\$ino\" ]"
        "a new name in a sticky folder|mkdir -m 1777 st|st/new.png|0||same_bytes st/new.png \$REF && [ \"\$(stat -c '%a %U' st/new.png)\" = \"644 $TEST_USER\" ]"
        "a file it may not write in a read-only folder|mkdir ro; echo old >ro/f|ro/f|1|Permission denied|[ \"\$(cat ro/f)\" = old ] && [ \"\$(ls -A ro)\" = f ]"
        "root's 0644 file in a sticky folder|mkdir -m 1777 st; echo old >st/f|st/f|1|Permission denied|[ \"\$(cat st/f)\" = old ] && [ \"\$(ls -A st)\" = f ]"
        "a new name in a read-only folder|mkdir ro|ro/new.png|1|Permission denied|[ -z \"\$(ls -A ro)\" ]"
    )
fi

run_case() {  # WRITER ENTRY: one line of a table, in a fresh folder
    local writer=$1 name setup target want_status want_reason after
    IFS='|' read -r name setup target want_status want_reason after <<<"$2"
    name="${as_user[*]:+as $TEST_USER, }$name"
    mkdir case && cd case || exit 1
    eval "$setup"
    eval "target=\"$target\""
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
}
for writer in "${writers[@]}"; do
    REF="$work/refs/$writer.png"
    for entry in "${cases[@]}"; do
        run_case "$writer" "$entry"
    done
    as_user=(setpriv --reuid="$TEST_USER" --regid="$TEST_USER" --clear-groups)
    for entry in "${user_cases[@]}"; do
        run_case "$writer" "$entry"
    done
    as_user=()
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
    # Standard output a file since deleted, beside a file of the name its /proc link reads as: the
    # picture goes into the file that is standard output, and the other is not touched.
    echo old >"gone (deleted)"
    exec 5<>gone
    rm gone
    "$bin" --export-year 2024 /dev/stdout >&5 2>"$work/err"
    check "$writer: /dev/stdout a deleted file: the picture is in it" same_bytes /proc/$$/fd/5 "$REF"
    check "$writer: /dev/stdout a deleted file: the file its link names is untouched" [ "$(cat "gone (deleted)")" = old ]
    exec 5>&-
    rm "gone (deleted)"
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

# The same for a file written in place (it has another hard link): when the picture cannot fit,
# below a file size limit or on a full file system, not a byte of the old file is changed.
for writer in "${writers[@]}"; do
    mkdir case && cd case || exit 1
    echo "old picture" >page.png
    ln page.png other.png
    (ulimit -f 4 && write_with "$writer" page.png && echo "$status|$reason" >../limited)
    IFS='|' read -r status reason <../limited
    check "$writer, in place, a file size limit: status 1" [ "$status" = 1 ]
    check "$writer, in place, a file size limit: says why" [ "$reason" = "$(message_for "$writer" page.png "File too large")" ]
    check "$writer, in place, a file size limit: the old file whole in both names, nothing else" \
        [ "$(cat page.png other.png)" = "old picture"$'\n'"old picture" -a "$(ls -A | tr '\n' ' ')" = "other.png page.png " ]
    if [ $devices = 1 ]; then
        # Two pages: the old file's and one more, where the picture needs several.
        mkdir small && mount -t tmpfs -o size=8k tmpfs small && echo "old picture" >small/page.png &&
            ln small/page.png small/other.png
        write_with "$writer" small/page.png
        check "$writer, in place, a full file system: status 1" [ "$status" = 1 ]
        check "$writer, in place, a full file system: says why" \
            [ "$reason" = "$(message_for "$writer" small/page.png "No space left on device")" ]
        check "$writer, in place, a full file system: the old file whole in both names, nothing else" \
            [ "$(cat small/page.png small/other.png)" = "old picture"$'\n'"old picture" -a "$(ls -A small | tr '\n' ' ')" = "other.png page.png " ]
        umount small
    fi
    cd .. && rm -rf case
done
[ $devices = 1 ] || echo "skipped: in place on a full file system (no private mount namespace with a tmpfs here)"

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
