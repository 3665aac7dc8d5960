# Shared by the runner's shell tests: a private working folder, and check NAME CONDITION... that
# prints ok or FAILED and remembers a failure for the exit status.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failed=0
check() {
    local name=$1
    shift
    if "$@"; then
        echo "ok: $name"
    else
        echo "FAILED: $name"
        failed=1
    fi
}
