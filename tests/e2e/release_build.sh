#!/usr/bin/env bash
# The source tree built on another Debian release as a new user there builds it: in a root of
# SUITE made with debootstrap, with what `tools/deps.sh build` and `tools/deps.sh clang` install
# there, the four builds tools/test.sh makes (GCC; clang; GCC with the sanitizers; clang's fuzz
# target), every warning an error. A newer compiler's or library's warnings show here, not to
# the user.
# The root comes from the Debian mirror this machine's apt uses, made once and kept with its
# packages in BUILD_DIR/deb-root/SUITE-build, so later runs only build. What apt, dpkg and each
# build print goes to logs in BUILD_DIR/release-SUITE; a failed build shows its warnings.
# 77 when the machine cannot: not root, no chroot, no debootstrap, no Debian mirror it can reach.
# Usage: release_build.sh BUILD_DIR SOURCE_DIR SUITE
set -euo pipefail
usage="usage: release_build.sh BUILD_DIR SOURCE_DIR SUITE"
build=$(cd "${1:?$usage}" && pwd)
source_dir=$(cd "${2:?$usage}" && pwd)
suite=${3:?$usage}

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
skip() {
    echo "SKIP: $*"
    exit 77
}
[ "$(id -u)" -eq 0 ] || skip "building in a Debian root needs root (chroot)"
chroot / true 2>/dev/null || skip "this machine does not allow chroot"
for tool in debootstrap wget flock tar; do
    command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed (bash tools/deps.sh test)"
done
source "$(dirname "$0")/deb_root.sh"
started=$SECONDS

# SUITE from the mirror apt here takes it from, else from the one it takes this machine's own
# Debian suite from; the same for its updates and security suites.
host=$(host_suite)
mirror=$(mirror_for "$suite")
[ -n "$mirror" ] || [ -z "$host" ] || mirror=$(mirror_for "$host")
[ -n "$mirror" ] || skip "apt has no Debian mirror in /etc/apt/sources.list* to take $suite from"
extra_entries() {
    local kind m
    for kind in updates security; do
        m=$(mirror_for "$suite-$kind")
        [ -n "$m" ] || [ -z "$host" ] || m=$(mirror_for "$host-$kind")
        [ -z "$m" ] || echo "deb $m $suite-$kind main"
    done
}

cache="$build/deb-root"
base="$cache/$suite-build"
logs="$build/release-$suite"
mkdir -p "$cache" "$logs"
exec 9>"$base.lock"
flock 9
apt_log="$logs/apt.log"
# in_base COMMAND...: COMMAND in the root, its output appended to the apt log; on failure a skip
# when the mirror cannot be reached, else the end of the log.
in_base() {
    local into=$1
    shift
    if ! chroot_run "$into" "$@" >>"$apt_log" 2>&1; then
        if tail -20 "$apt_log" | grep -Eq "$unreachable"; then
            skip "apt cannot reach the $suite mirror from the root: $(tail -20 "$apt_log" | grep -E "$unreachable" | tail -1)"
        fi
        fail "$* failed in the $suite root: $(tail -8 "$apt_log")"
    fi
}
# install_packages ROOT: what the build needs, by tools/deps.sh of the tree under test, so a
# package it adds comes into a kept root too; a no-op when all are there.
install_packages() {
    cp "$source_dir/tools/deps.sh" "$1/tmp/orv-deps.sh"
    in_base "$1" dpkg --configure -a
    in_base "$1" bash /tmp/orv-deps.sh build
    in_base "$1" bash /tmp/orv-deps.sh clang
    rm -f "$1/tmp/orv-deps.sh"
    in_base "$1" apt-get clean
}

# The root is made again when its mirror is no longer the one it came from.
if [ "$(cat "$base/.complete" 2>/dev/null)" != "$mirror" ]; then
    wget -q -T 20 -t 2 -O /dev/null "$mirror/dists/$suite/Release" || skip "the $suite mirror $mirror cannot be reached"
    rm -rf "$base" "$base.new"
    trap 'rm -rf "$base.new"' EXIT
    : >"$apt_log"
    t0=$SECONDS
    if ! debootstrap --variant=minbase "$suite" "$base.new" "$mirror" >>"$apt_log" 2>&1; then
        rm -rf "$base.new"
        if grep -Eq "$unreachable" "$apt_log"; then
            skip "debootstrap cannot fetch from the $suite mirror: $(grep -E "$unreachable" "$apt_log" | tail -1)"
        fi
        fail "debootstrap failed: $(tail -5 "$apt_log")"
    fi
    {
        echo "deb $mirror $suite main"
        extra_entries
    } >"$base.new/etc/apt/sources.list"
    apt_config >"$base.new/etc/apt/apt.conf.d/90host"
    # Packages start no services in the root.
    printf '#!/bin/sh\nexit 101\n' >"$base.new/usr/sbin/policy-rc.d"
    chmod 755 "$base.new/usr/sbin/policy-rc.d"
    cp /etc/resolv.conf "$base.new/etc/resolv.conf" 2>/dev/null || true
    install_packages "$base.new"
    echo "$mirror" >"$base.new/.complete"
    mv "$base.new" "$base"
    echo "made a $suite root with the build's packages in $((SECONDS - t0)) s (kept in $base)"
else
    cp /etc/resolv.conf "$base/etc/resolv.conf" 2>/dev/null || true
    apt_config >"$base/etc/apt/apt.conf.d/90host"
    install_packages "$base"
fi

# A copy of the tree, without its build folders, in the root; left behind by a run that was
# killed, it goes at the next.
rm -rf "$base"/tmp/orv-release.*
run=$(mktemp -d "$base/tmp/orv-release.XXXXXX")
trap 'rm -rf "$run"' EXIT
# The builds run their tests to list them, and the sanitizers' runtime reads /proc. It is mounted
# in the root in a mount namespace of each build's own, so it goes with the build; where there is
# none to be had (in a chroot, whose / is no mount point to make private) it is mounted for this
# run and unmounted at its end, or after a run that was killed, here.
mountpoint -q "$base/proc" && umount "$base/proc"
if unshare --mount --propagation private true 2>/dev/null; then
    with_proc=(unshare --mount --propagation private sh -c 'mount -t proc proc "$1/proc" && shift && exec "$@"' sh "$base")
else
    mount -t proc proc "$base/proc" || skip "/proc cannot be mounted in the root"
    trap 'umount "$base/proc"; rm -rf "$run"' EXIT
    with_proc=()
fi
inside=/tmp/$(basename "$run")
mkdir "$run/src"
tar -C "$source_dir" --exclude='./build*' --exclude=./.git --exclude='./node_modules' \
    --exclude='./tools/map/node_modules' --exclude='*.raw' -cf - . | tar -C "$run/src" -xf -

jobs=${ORV_JOBS:-$(nproc)}
# The builds of tools/test.sh, each with the options it gives them.
builds=(
    "gcc -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DORV_WINDOW=ON -DORV_BENCH=ON -DORV_SANITIZE=OFF -DORV_FUZZ=OFF"
    "clang -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DBUILD_TESTING=ON -DORV_WINDOW=ON -DORV_BENCH=OFF -DORV_SANITIZE=OFF -DORV_FUZZ=OFF"
    "gcc-sanitizers -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON -DORV_WINDOW=ON -DORV_BENCH=OFF -DORV_SANITIZE=ON -DORV_FUZZ=OFF"
    "clang-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORV_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++"
)
failed=()
for spec in "${builds[@]}"; do
    read -r name options <<<"$spec"
    log="$logs/$name.log"
    t0=$SECONDS
    status=0
    # shellcheck disable=SC2086 # the options are words
    "${with_proc[@]}" chroot "$base" env -i PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin HOME=/root LANG=C.UTF-8 \
        sh -c 'cmake -S "$1/src" -B "$1/$2" -DORV_WERROR=ON $4 && cmake --build "$1/$2" -j"$3"' \
        sh "$inside" "$name" "$jobs" "$options" >"$log" 2>&1 || status=$?
    compiler=$(sed -n 's/^-- The CXX compiler identification is //p' "$log" | head -1)
    warnings=$(grep -c 'warning:' "$log" || true)
    if [ "$status" != 0 ] || [ "$warnings" != 0 ]; then
        if [ "$status" != 0 ]; then
            echo "$name ($compiler): the build fails (status $status):"
        else
            echo "$name ($compiler): $warnings warnings:"
        fi
        if grep -qE 'warning:|error:' "$log"; then
            grep -E 'warning:|error:' "$log" | head -20 | sed 's/^/  /' || true
        else
            tail -15 "$log" | sed 's/^/  /'
        fi
        failed+=("$name")
    else
        echo "$name ($compiler): built with no warning in $((SECONDS - t0)) s"
    fi
    rm -rf "${run:?}/$name"
done
[ ${#failed[@]} = 0 ] || fail "on $suite these builds have warnings or fail: ${failed[*]} (logs in $logs)"
echo "PASS in $((SECONDS - started)) s"
