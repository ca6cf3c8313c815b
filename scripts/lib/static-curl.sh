# Sourced by scripts/bootstrap after scripts/lib/windows-sources.sh: a static
# libcurl for the distributed installer, built from the curl source tree
# fetch_windows_sources unpacked (the distribution's own, with its security
# fixes) with HTTP and HTTPS over OpenSSL and zlib only. The shared library's
# archive would also need LDAP, SASL, SSH, RTMP and more, which no desktop
# has and the installer never uses.

# build_static_curl DEPS: installs into DEPS/curl-linux (lib/libcurl.a,
# headers, CMake package). Kept while it was built from the tree's version.
build_static_curl() {
    local deps="$1" version
    local tree="$deps/source/curl" prefix="$deps/curl-linux" work="$deps/curl-linux-build"
    version="$(cat "$tree/.source-version")" || return 1
    if [[ -f "$prefix/lib/libcurl.a" && "$(cat "$prefix/.source-version" 2>/dev/null)" == "$version" ]]; then
        return 0
    fi
    echo "bootstrap: building a static libcurl $version for the distributed installer"
    rm -rf "$prefix" "$work"
    cmake -S "$tree" -B "$work" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_POSITION_INDEPENDENT_CODE=ON \
        -DCMAKE_C_FLAGS="-ffunction-sections -fdata-sections" \
        -DBUILD_SHARED_LIBS=OFF -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DENABLE_MANUAL=OFF \
        -DHTTP_ONLY=ON -DCURL_USE_OPENSSL=ON -DCURL_ZLIB=ON -DENABLE_THREADED_RESOLVER=ON \
        -DUSE_NGHTTP2=OFF -DUSE_LIBIDN2=OFF -DCURL_USE_LIBPSL=OFF -DCURL_USE_LIBSSH2=OFF \
        -DCURL_USE_GSSAPI=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DCURL_DISABLE_LDAP=ON \
        -DCURL_CA_BUNDLE=/etc/ssl/certs/ca-certificates.crt -DCURL_CA_PATH=/etc/ssl/certs >/dev/null || return 1
    cmake --build "$work" >/dev/null || return 1
    cmake --install "$work" >/dev/null || return 1
    echo "$version" >"$prefix/.source-version"
    rm -rf "$work"
}
