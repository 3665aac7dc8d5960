# Sourced by the generators written in bash: with --check a generator writes into a temporary
# tree instead of the source tree and compares what it wrote with the committed files.
#   generated_start "$@"   sets check=1 and out=<temporary tree> when the first argument is
#                          --check (and drops it from args), else out=$top; needs $top
#   generated_finish FILE...  with --check: each FILE (relative to the tree) against the committed
#                          one, naming the first difference; non-zero when one differs
generated_start() {
    check=0
    out=$top
    args=("$@")
    if [ "${1:-}" = --check ]; then
        check=1
        args=("${@:2}")
        out=$(mktemp -d)
        trap 'rm -rf "$out"' EXIT
    fi
}

generated_finish() {
    [ "$check" -eq 1 ] || return 0
    local file differ=()
    for file in "$@"; do
        if [ ! -f "$top/$file" ]; then
            echo "check: $file is not committed" >&2
            differ+=("$file")
        elif ! cmp -s "$top/$file" "$out/$file"; then
            echo "check: $file differs from what the generator writes, first at$(cmp "$top/$file" "$out/$file" 2>&1 | sed 's/.*differ://')" >&2
            differ+=("$file")
        fi
    done
    if [ ${#differ[@]} -gt 0 ]; then
        echo "check: ${#differ[@]} of $# generated files differ: ${differ[*]}" >&2
        return 1
    fi
    echo "check: $# generated files as committed"
}
