# Sourced by scripts/bootstrap after scripts/lib/debian-source.sh: the source
# packages of the libraries the Windows presets need, as Debian has no mingw
# builds of them: libsodium (its Ed25519 verifier), pugixml, curl, and 7zip
# (its C decoder of 7z archives, which reads the skin on every system, the
# Linux presets included). The presets build the few files they need of
# libsodium, pugixml and 7zip from these trees with their own compiler, so one
# unpacked tree serves every preset; libcurl is built here once for each
# Windows word size (build_mingw_curl).

# fetch_windows_sources DEPS: each source tree in DEPS/source/PACKAGE, kept
# while the version it was unpacked from is the distribution's current one.
# Fails, saying which, when one is neither present nor to be had.
fetch_windows_sources() {
    local deps="$1" package version tree
    for package in libsodium pugixml curl 7zip; do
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

# build_mingw_curl DEPS TRIPLE: a static libcurl for Windows in DEPS/curl-TRIPLE
# (lib/libcurl.a, headers, CMake package) from the tree fetch_windows_sources
# unpacked: HTTP and HTTPS only, TLS through the system's Schannel and its
# certificate store, zlib linked in, the threaded resolver. The same library
# and code path as on Linux. Kept while it was built from the tree's version.
build_mingw_curl() {
    local deps="$1" triple="$2"
    local tree="$deps/source/curl" prefix="$deps/curl-$triple" work="$deps/curl-$triple-build"
    local version
    version="$(cat "$tree/.source-version")" || return 1
    if [[ -f "$prefix/lib/libcurl.a" && "$(cat "$prefix/.source-version" 2>/dev/null)" == "$version" ]]; then
        return 0
    fi
    echo "bootstrap: building libcurl $version for $triple"
    rm -rf "$prefix" "$work"
    cmake -S "$tree" -B "$work" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$(dirname "${BASH_SOURCE[0]}")/../../cmake/toolchains/mingw-w64-${triple%%-*}.cmake" \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_C_FLAGS="-ffunction-sections -fdata-sections" \
        -DBUILD_SHARED_LIBS=OFF -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DENABLE_MANUAL=OFF \
        -DHTTP_ONLY=ON -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_ZLIB=ON -DZLIB_USE_STATIC_LIBS=ON \
        -DENABLE_THREADED_RESOLVER=ON -DENABLE_UNIX_SOCKETS=OFF -DUSE_WIN32_IDN=OFF \
        -DUSE_NGHTTP2=OFF -DUSE_LIBIDN2=OFF -DCURL_USE_LIBPSL=OFF -DCURL_USE_LIBSSH2=OFF \
        -DCURL_USE_GSSAPI=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DCURL_DISABLE_LDAP=ON >/dev/null || return 1
    cmake --build "$work" >/dev/null || return 1
    cmake --install "$work" >/dev/null || return 1
    echo "$version" >"$prefix/.source-version"
    rm -rf "$work"
}
