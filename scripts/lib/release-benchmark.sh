# Sourced by scripts/bootstrap after scripts/lib/debian-source.sh: Google
# Benchmark built as a release library from the distribution's source. The
# distribution's own package is built with its internal checks on (it warns
# "Library was built as DEBUG" in every run), which is not what the figures
# of the benchmarks should rest on.

# build_release_benchmark DEPS: installs into DEPS/benchmark (a CMake
# package the presets look in first). Kept while the source version it was
# built from is the distribution's current one.
build_release_benchmark() {
    local deps="$1" version
    local prefix="$deps/benchmark" work="$deps/benchmark-build"
    mkdir -p "$deps"
    # Offline, a library built before stays in use.
    if ! version="$(debian_source_version benchmark "$deps/apt")"; then
        [[ -f "$prefix/.source-version" ]]
        return
    fi
    if [[ -f "$prefix/.source-version" && "$(cat "$prefix/.source-version")" == "$version" ]]; then
        return 0
    fi
    echo "bootstrap: building Google Benchmark $version as a release library"
    rm -rf "$prefix"
    debian_source_unpack benchmark "$deps/apt" "$work" || return 1
    # The library names its version after the upstream one (no git here).
    cmake -S "$work/src" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DGIT_VERSION="${version%-*}" \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DBENCHMARK_ENABLE_TESTING=OFF -DBENCHMARK_ENABLE_GTEST_TESTS=OFF \
        -DBENCHMARK_ENABLE_WERROR=OFF -DBENCHMARK_INSTALL_DOCS=OFF >/dev/null
    cmake --build "$work/build" >/dev/null
    cmake --install "$work/build" >/dev/null
    echo "$version" >"$prefix/.source-version"
    rm -rf "$work"
}
