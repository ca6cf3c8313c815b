# Sourced by scripts/bootstrap after scripts/lib/debian-source.sh: the source
# packages of the libraries the Windows presets compile themselves, as Debian
# has no mingw builds of them: libsodium (its Ed25519 verifier) and pugixml.
# The presets build the few files they need from these trees with their own
# cross compiler, so one unpacked tree serves both word sizes.

# fetch_windows_sources DEPS: each source tree in DEPS/source/PACKAGE, kept
# while the version it was unpacked from is the distribution's current one.
# Fails, saying which, when one is neither present nor to be had.
fetch_windows_sources() {
    local deps="$1" package version tree
    for package in libsodium pugixml; do
        tree="$deps/source/$package"
        if ! version="$(debian_source_version "$package" "$deps/apt")"; then
            # Offline, a tree unpacked before stays in use.
            [[ -f "$tree/.source-version" ]] || return 1
            continue
        fi
        if [[ -f "$tree/.source-version" && "$(cat "$tree/.source-version")" == "$version" ]]; then
            continue
        fi
        echo "bootstrap: unpacking $package $version for the Windows build"
        debian_source_unpack "$package" "$deps/apt" "$tree.fetch" || return 1
        rm -rf "$tree"
        mv "$tree.fetch/src" "$tree"
        echo "$version" >"$tree/.source-version"
        rm -rf "$tree.fetch"
    done
}
