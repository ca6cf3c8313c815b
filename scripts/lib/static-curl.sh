# Sourced by scripts/dist after scripts/lib/debian-source.sh: a static libcurl for the distributed installer,
# built from the distribution's own source package (with its security
# fixes) with HTTP and HTTPS over OpenSSL and zlib only. The shared library's
# archive would also need LDAP, SASL, SSH, RTMP and more, which no desktop
# has and the installer never uses.

# build_static_curl DEPS: installs into DEPS/curl (lib/libcurl.a, headers,
# CMake package). Kept while the source version it was built from is the
# distribution's current one.
build_static_curl() {
    local deps="$1" version
    local prefix="$deps/curl" work="$deps/curl-build"
    mkdir -p "$deps"
    version="$(debian_source_version curl "$deps/apt")" || return 1
    if [[ -f "$prefix/lib/libcurl.a" && "$(cat "$prefix/.source-version" 2>/dev/null)" == "$version" ]]; then
        return 0
    fi
    echo "dist: building a static libcurl from curl $version"
    rm -rf "$prefix"
    debian_source_unpack curl "$deps/apt" "$work" || return 1
    cmake -S "$work/src" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_POSITION_INDEPENDENT_CODE=ON \
        -DCMAKE_C_FLAGS="-ffunction-sections -fdata-sections" \
        -DBUILD_SHARED_LIBS=OFF -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DENABLE_MANUAL=OFF \
        -DHTTP_ONLY=ON -DCURL_USE_OPENSSL=ON -DCURL_ZLIB=ON -DENABLE_THREADED_RESOLVER=ON \
        -DUSE_NGHTTP2=OFF -DUSE_LIBIDN2=OFF -DCURL_USE_LIBPSL=OFF -DCURL_USE_LIBSSH2=OFF \
        -DCURL_USE_GSSAPI=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DCURL_DISABLE_LDAP=ON \
        -DCURL_CA_BUNDLE=/etc/ssl/certs/ca-certificates.crt -DCURL_CA_PATH=/etc/ssl/certs >/dev/null
    cmake --build "$work/build"
    cmake --install "$work/build" >/dev/null
    echo "$version" >"$prefix/.source-version"
    rm -rf "$work"
}
