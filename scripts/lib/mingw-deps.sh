# Sourced by scripts/bootstrap after scripts/lib/debian-source.sh: the
# libraries the Windows presets need that Debian ships no mingw build of,
# built or taken from the distribution's own source packages (with its
# security fixes). Each lands in DEPS/<what>-<triple> and is kept while the
# source version it came from is the distribution's current one; offline, what
# was built before stays in use.

# _mingw_dep_current PACKAGE DEPS PREFIX: true when PREFIX holds a build of the
# current source version (or, offline, any build); prints the version to build
# otherwise.
_mingw_dep_current() {
    local package="$1" deps="$2" prefix="$3" version
    if ! version="$(debian_source_version "$package" "$deps/apt")"; then
        [[ -f "$prefix/.source-version" ]] && return 0
        return 2
    fi
    [[ -f "$prefix/.source-version" && "$(cat "$prefix/.source-version")" == "$version" ]] && return 0
    echo "$version"
    return 1
}

# build_mingw_curl DEPS TRIPLE: a static libcurl for Windows in DEPS/curl-TRIPLE
# (lib/libcurl.a, headers, CMake package): HTTP and HTTPS only, TLS through the
# system's Schannel and its certificate store, zlib linked in, the threaded
# resolver. The same library and code path as on Linux.
build_mingw_curl() {
    local deps="$1" triple="$2" version status=0
    local prefix="$deps/curl-$triple" work="$deps/curl-$triple-build"
    version="$(_mingw_dep_current curl "$deps" "$prefix")" || status=$?
    [[ $status -eq 0 ]] && return 0
    [[ $status -eq 2 ]] && return 1
    echo "bootstrap: building libcurl $version for $triple"
    rm -rf "$prefix"
    debian_source_unpack curl "$deps/apt" "$work" || return 1
    cmake -S "$work/src" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$(dirname "${BASH_SOURCE[0]}")/../../cmake/toolchains/mingw-w64-${triple%%-*}.cmake" \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_C_FLAGS="-ffunction-sections -fdata-sections" \
        -DBUILD_SHARED_LIBS=OFF -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DENABLE_MANUAL=OFF \
        -DHTTP_ONLY=ON -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_ZLIB=ON -DZLIB_USE_STATIC_LIBS=ON \
        -DENABLE_THREADED_RESOLVER=ON -DENABLE_UNIX_SOCKETS=OFF -DUSE_WIN32_IDN=OFF \
        -DUSE_NGHTTP2=OFF -DUSE_LIBIDN2=OFF -DCURL_USE_LIBPSL=OFF -DCURL_USE_LIBSSH2=OFF \
        -DCURL_USE_GSSAPI=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DCURL_DISABLE_LDAP=ON >/dev/null
    cmake --build "$work/build" >/dev/null
    cmake --install "$work/build" >/dev/null
    echo "$version" >"$prefix/.source-version"
    rm -rf "$work"
}

# fetch_mingw_httplib DEPS: the single-header cpp-httplib in DEPS/httplib, for
# the Windows tests' fault-injecting servers (Debian's package is the split
# form, compiled for Linux).
fetch_mingw_httplib() {
    local deps="$1" version status=0
    local prefix="$deps/httplib" work="$deps/httplib-build"
    version="$(_mingw_dep_current cpp-httplib "$deps" "$prefix")" || status=$?
    [[ $status -eq 0 ]] && return 0
    [[ $status -eq 2 ]] && return 1
    rm -rf "$prefix"
    debian_source_unpack cpp-httplib "$deps/apt" "$work" || return 1
    mkdir -p "$prefix/include"
    cp "$work/src/httplib.h" "$prefix/include/"
    echo "$version" >"$prefix/.source-version"
    rm -rf "$work"
}
