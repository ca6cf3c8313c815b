# Sourced by scripts: the distribution's own source packages (with its
# security fixes), for the few libraries the project builds itself.

# Source lines for the source packages, made from the machine's own package
# sources, so the download comes from where its binary packages come from;
# an apt state of our own in STATE, so the machine's is left alone.
_debian_source_apt() {
    local state f
    state="$(realpath -m "$1")"
    mkdir -p "$state/sources.list.d" "$state/lists/partial"
    : >"$state/sources.list"
    for f in /etc/apt/sources.list.d/*.sources; do
        if [[ -e "$f" ]]; then sed 's/^Types:.*$/Types: deb-src/' "$f" >"$state/sources.list.d/$(basename "$f")"; fi
    done
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        if [[ -e "$f" ]]; then sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" >>"$state/sources.list"; fi
    done
    _debian_apt=(apt-get -q -o "Dir::Etc::SourceList=$state/sources.list"
        -o "Dir::Etc::SourceParts=$state/sources.list.d" -o "Dir::State::Lists=$state/lists")
}

# debian_source_update STATE: fetches the source lists once for every
# debian_source_version with the same STATE that this shell runs after it.
debian_source_update() {
    _debian_source_apt "$1"
    "${_debian_apt[@]}" update -qq >/dev/null || return 1
    _debian_source_fresh="$(realpath -m "$1")"
}

# debian_source_version PACKAGE STATE: prints the current version of the
# source package; fails with a line on stderr when there is none.
debian_source_version() {
    local package="$1" state="$2" version
    _debian_source_apt "$state"
    if [[ "${_debian_source_fresh:-}" != "$(realpath -m "$state")" ]]; then
        "${_debian_apt[@]}" update -qq >/dev/null
    fi
    version="$(cd "$state" && "${_debian_apt[@]}" source --print-uris "$package" 2>/dev/null |
        awk -v p="$package" '$2 ~ "^" p "_.*\\.dsc$" { sub("^" p "_", "", $2); sub(/\.dsc$/, "", $2); print $2; exit }')"
    if [[ -z "$version" ]]; then
        echo "no source package for $package in the package sources" >&2
        return 1
    fi
    echo "$version"
}

# debian_source_unpack PACKAGE STATE WORK: the source tree in WORK/src
# (after debian_source_version with the same STATE).
debian_source_unpack() {
    local package="$1" state="$2" work="$3"
    _debian_source_apt "$state"
    rm -rf "$work"
    mkdir -p "$work"
    if ! (cd "$work" && "${_debian_apt[@]}" source -qq --download-only "$package" >/dev/null 2>&1 &&
        dpkg-source --no-check -x ./*.dsc src >/dev/null); then
        echo "could not fetch the source of $package" >&2
        return 1
    fi
}
