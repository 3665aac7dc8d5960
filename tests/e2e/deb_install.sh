#!/usr/bin/env bash
# The .deb as a user gets it: cpack makes it from the build, lintian finds no error in it, apt
# installs it with what it depends on in a fresh minimal Debian root, and there both programs run
# from PATH: the script runner plays a chime and takes a shot, the window program finds every
# library it links, both answer --version and export the same year page (each once it has the
# option); then the package removes cleanly.
# The root comes from debootstrap on the mirror this machine's apt uses, made once and kept in
# BUILD_DIR/deb-root with the packages apt fetched, so later runs copy it instead.
# 77 when the machine cannot: not root, no debootstrap or lintian, no mirror it can reach.
# Usage: deb_install.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "${1:?usage: deb_install.sh BUILD_DIR SOURCE_DIR}" && pwd)
source_dir=${2:?usage: deb_install.sh BUILD_DIR SOURCE_DIR}

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
skip() {
    echo "SKIP: $*"
    exit 77
}
[ "$(id -u)" -eq 0 ] || skip "installing into a root needs root (chroot)"
chroot / true 2>/dev/null || skip "this machine does not allow chroot"
for tool in debootstrap lintian dpkg-shlibdeps file cpack wget; do
    command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed (bash tools/deps.sh test)"
done
started=$SECONDS

source "$(dirname "$0")/deb_root.sh"

# The Debian suite of this machine (the binaries link its libraries), bookworm elsewhere.
suite=$(host_suite)
suite=${suite:-bookworm}

mirror=$(mirror_for "$suite")
[ -n "$mirror" ] || skip "apt has no $suite entry in /etc/apt/sources.list* to take packages from"

work=$(mktemp -d "${TMPDIR:-/tmp}/orv-deb.XXXXXX")
root="$work/root"
stage=
trap 'rm -rf "$work" ${stage:+"$stage"}' EXIT

# ---- the package ------------------------------------------------------------------------------
(cd "$build" && cpack -G DEB -B "$work/package") >"$work/cpack.log" 2>&1 || fail "cpack failed: $(tail -5 "$work/cpack.log")"
deb=$(ls "$work"/package/orvantilex_*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || fail "cpack made no .deb: $(tail -5 "$work/cpack.log")"
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
grep -q 'libsdl2' <<<"$depends" || fail "the package does not depend on the SDL library it links"
version=$(dpkg-deb -f "$deb" Version)
# xscreensaver reads its hacks' settings from /usr/share only.
dpkg-deb -c "$deb" | grep -q ' \./usr/share/xscreensaver/config/orvantilex\.xml$' ||
    fail "the package does not hold /usr/share/xscreensaver/config/orvantilex.xml"

lintian --fail-on error --display-info "$deb" >"$work/lintian.log" 2>&1 ||
    { cat "$work/lintian.log" >&2; fail "lintian finds errors in the package"; }
grep -v 'running with root privileges' "$work/lintian.log" | sed 's/^/lintian: /' || true

# ---- a clean root -----------------------------------------------------------------------------
cache="$build/deb-root"
base="$cache/$suite"
mkdir -p "$cache/archives"
exec 9>"$cache/lock"
flock 9
# The root is made again when apt's mirror is no longer the one it came from.
if [ "$(cat "$base/.complete" 2>/dev/null)" != "$mirror" ]; then
    wget -q -T 20 -t 2 -O /dev/null "$mirror/dists/$suite/Release" || skip "the $suite mirror apt uses cannot be reached"
    rm -rf "$base" "$base.new"
    t0=$SECONDS
    # debootstrap fails on a target whose path holds a space (a checkout's may): the root is made
    # in a folder of /tmp and moved into place when whole.
    stage=$(mktemp -d /tmp/orv-debootstrap.XXXXXX)
    new="$stage/root"
    if ! debootstrap --variant=minbase "$suite" "$new" "$mirror" >"$work/debootstrap.log" 2>&1; then
        rm -rf "$stage"
        if grep -Eq "$unreachable" "$work/debootstrap.log"; then
            skip "debootstrap cannot fetch from the $suite mirror: $(grep -E "$unreachable" "$work/debootstrap.log" | tail -1)"
        fi
        fail "debootstrap failed: $(tail -5 "$work/debootstrap.log")"
    fi
    {
        echo "deb $mirror $suite main"
        for extra in "$suite-updates" "$suite-security"; do
            extra_mirror=$(mirror_for "$extra")
            [ -z "$extra_mirror" ] || echo "deb $extra_mirror $extra main"
        done
    } >"$new/etc/apt/sources.list"
    apt_config >"$new/etc/apt/apt.conf.d/90host"
    cp /etc/resolv.conf "$new/etc/resolv.conf" 2>/dev/null || true
    chroot_run "$new" apt-get update -qq >"$work/update.log" 2>&1 || {
        rm -rf "$stage"
        grep -Eq "$unreachable" "$work/update.log" && skip "apt cannot reach the mirror from the root: $(tail -1 "$work/update.log")"
        fail "apt-get update in the new root failed: $(tail -5 "$work/update.log")"
    }
    chroot_run "$new" apt-get clean
    echo "$mirror" >"$new/.complete"
    mv "$new" "$base.new"
    rm -rf "$stage"
    mv "$base.new" "$base"
    echo "made a $suite minbase root in $((SECONDS - t0)) s (kept in $base)"
fi
cp -a --reflink=auto "$base" "$root"
flock -u 9
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
apt_config >"$root/etc/apt/apt.conf.d/90host"
cp -a "$cache"/archives/*.deb "$root/var/cache/apt/archives/" 2>/dev/null || true

# ---- installed by apt, with its dependencies --------------------------------------------------
cp "$deb" "$root/tmp/"
in_root() {
    chroot_run "$root" "$@"
}
apt_install() {
    in_root apt-get install -y "/tmp/$(basename "$deb")" >"$work/install.log" 2>&1
}
t0=$SECONDS
if ! apt_install; then
    # The kept lists may name packages the mirror has since replaced.
    in_root apt-get update -qq >"$work/update.log" 2>&1 || {
        grep -Eq "$unreachable" "$work/update.log" && skip "apt cannot reach the mirror from the root: $(tail -1 "$work/update.log")"
        fail "apt-get update in the root failed: $(tail -5 "$work/update.log")"
    }
    apt_install || {
        grep -Eq "$unreachable" "$work/install.log" && skip "apt cannot fetch the dependencies: $(grep -E "$unreachable" "$work/install.log" | tail -1)"
        fail "apt cannot install the package: $(tail -8 "$work/install.log")"
    }
fi
echo "apt installed it in $((SECONDS - t0)) s: $(grep -E '^[0-9]+ upgraded' "$work/install.log")"
cp -an "$root"/var/cache/apt/archives/*.deb "$cache/archives/" 2>/dev/null || true
[ "$(in_root dpkg-query -W -f='${Status} ${Version}' orvantilex)" = "install ok installed $version" ] ||
    fail "dpkg does not list orvantilex $version as installed"

# ---- both programs from PATH ------------------------------------------------------------------
for program in orvantilex orvantilex-script; do
    [ "$(in_root sh -c "command -v $program")" = "/usr/bin/$program" ] || fail "$program is not on PATH in the root"
done
missing=$(in_root ldd /usr/bin/orvantilex /usr/bin/orvantilex-script | grep 'not found' || true)
[ -z "$missing" ] || fail "libraries the package does not bring: $missing"

cat >"$root/tmp/chime.script" <<'EOF'
clock 2024-06-15 23:59:54
wait 8
shot /tmp/clock.png
key Esc
wait 1
EOF
log=$(in_root orvantilex-script /tmp/chime.script 2>&1) || fail "orvantilex-script failed in the root: $log"
# The five pips before the hour and the tone on it, then the end.
[ "$(grep -c ' tone 900 Hz 500 ms$' <<<"$log")" = 5 ] || fail "the runner's log lacks the five pips: $log"
grep -q '^00:00:00.00 tone 1400 Hz 700 ms$' <<<"$log" || fail "the runner's log lacks the tone on the hour: $log"
grep -q ' exit$' <<<"$log" || fail "the program did not end at Esc: $log"
file "$root/tmp/clock.png" | grep -q 'PNG image data, 640 x 480' || fail "the runner's shot is not a 640 x 480 PNG: $(file "$root/tmp/clock.png")"

project_version=${version%-*}
for program in orvantilex orvantilex-script; do
    if grep -aq -- '--version' "$root/usr/bin/$program"; then
        out=$(in_root timeout 10 "$program" --version 2>&1) || fail "$program --version failed in the root: $out"
        grep -q "$project_version" <<<"$out" || fail "$program --version prints '$out', not the package's $project_version"
        echo "$program --version: $out"
    else
        echo "note: $program has no --version yet"
    fi
done

# The year page export runs the whole program from the package; both programs draw the same page.
exported=()
for program in orvantilex-script orvantilex; do
    if grep -aq -- '--export-year' "$root/usr/bin/$program"; then
        out=$(in_root timeout 20 "$program" --export-year 2024 "/tmp/$program-2024.png" 2>&1) ||
            fail "$program --export-year failed in the root: $out"
        file "$root/tmp/$program-2024.png" | grep -q 'PNG image data, 640 x 480' ||
            fail "$program's page of 2024 is not a 640 x 480 PNG: $(file "$root/tmp/$program-2024.png")"
        exported+=("$program")
    else
        echo "note: $program has no --export-year yet"
    fi
done
if [ ${#exported[@]} = 2 ]; then
    cmp -s "$root/tmp/orvantilex-2024.png" "$root/tmp/orvantilex-script-2024.png" ||
        fail "orvantilex and orvantilex-script export different pages of 2024"
fi

in_root apt-get purge -y orvantilex >"$work/purge.log" 2>&1 || fail "the package does not remove: $(tail -5 "$work/purge.log")"
left=$(cd "$root" && ls -d usr/bin/orvantilex* usr/share/doc/orvantilex usr/share/man/man1/orvantilex* usr/share/xscreensaver/config/orvantilex.xml 2>/dev/null || true)
[ -z "$left" ] || fail "files left after purge: $left"
echo "PASS in $((SECONDS - started)) s"
