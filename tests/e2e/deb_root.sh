# Shared by the tests that work in a Debian root made with debootstrap (deb_install.sh,
# release_build.sh): apt's mirrors on this machine, what apt here needs to reach them, and
# commands in a root with a plain environment of their own.

# "URI SUITE" for every deb entry of apt's sources, one-line and deb822 forms alike.
apt_entries() {
    local files=()
    [ -f /etc/apt/sources.list ] && files+=(/etc/apt/sources.list)
    for f in /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] && files+=("$f")
    done
    [ ${#files[@]} -gt 0 ] || return 0
    awk '
        function flush() {
            if (types ~ /(^| )deb( |$)/ && enabled !~ /no/)
                for (u = 1; u <= nu; u++) for (s = 1; s <= ns; s++) print uris[u], suites[s]
            types = ""; enabled = ""; nu = 0; ns = 0
        }
        FNR == 1 { flush() }
        FILENAME ~ /\.list$/ {
            sub(/#.*/, "")
            if ($1 != "deb") next
            sub(/\[[^]]*\]/, "")
            print $2, $3
            next
        }
        /^[ \t]*$/ { flush(); next }
        /^[ \t]*#/ { next }
        {
            line = $0
            key = tolower(substr(line, 1, index(line, ":") - 1))
            value = substr(line, index(line, ":") + 1)
            if (key == "types") types = value
            else if (key == "enabled") enabled = tolower(value)
            else if (key == "uris") nu = split(value, uris, " ")
            else if (key == "suites") ns = split(value, suites, " ")
        }
        END { flush() }
    ' "${files[@]}" | sed 's/^ *//'
}
mirror_for() {
    apt_entries | awk -v suite="$1" '$2 == suite { print $1; exit }' | sed 's:/*$::'
}
# The Debian suite of this machine, empty when it is not Debian.
host_suite() {
    if [ -r /etc/os-release ] && grep -q '^ID=debian$' /etc/os-release; then
        sed -n 's/^VERSION_CODENAME=//p' /etc/os-release
    fi
}
# What apt on this machine needs to reach its mirror (a proxy, or leave to take a snapshot's
# expired Release files) goes into the root too.
apt_config() {
    apt-config dump | grep -E '^Acquire::(Check-Valid-Until|Check-Date|https?::Proxy)' || true
}
# debootstrap and the probe fetch with wget, which takes a proxy from the environment only.
apt_proxy=
eval "$(apt-config shell apt_proxy Acquire::http::Proxy)"
if [ -n "$apt_proxy" ] && [ -z "${http_proxy:-}" ]; then
    export http_proxy=$apt_proxy
fi
# chroot_run ROOT COMMAND...: COMMAND in ROOT with a plain environment of its own.
chroot_run() {
    local into=$1
    shift
    chroot "$into" env -i PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin HOME=/root LANG=C.UTF-8 \
        DEBIAN_FRONTEND=noninteractive "$@"
}
# What apt, wget and debootstrap say when the mirror cannot be reached.
unreachable='Temporary failure resolving|Could not resolve|Could not connect|Connection failed|Network is unreachable|Failed to fetch|Couldn.t download|Failed getting release file|Unable to fetch|No route to host'
