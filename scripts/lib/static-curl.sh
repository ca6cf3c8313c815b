# Sourced by scripts/dist: a static libcurl for the distributed installer,
# built from the distribution's own source package (with its security
# fixes) with HTTP and HTTPS over OpenSSL and zlib only. The shared library's
# archive would also need LDAP, SASL, SSH, RTMP and more, which no desktop
# has and the installer never uses.

# Source lines for the distribution's source packages, made from the
# machine's own package sources, so the download comes from where its
# binary packages come from.
_source_lists() {
    local dir="$1" f
    mkdir -p "$dir/sources.list.d" "$dir/lists/partial"
    : >"$dir/sources.list"
    for f in /etc/apt/sources.list.d/*.sources; do
        if [[ -e "$f" ]]; then sed 's/^Types:.*$/Types: deb-src/' "$f" >"$dir/sources.list.d/$(basename "$f")"; fi
    done
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        if [[ -e "$f" ]]; then sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" >>"$dir/sources.list"; fi
    done
}

# build_static_curl DEPS: installs into DEPS/curl (lib/libcurl.a, headers,
# CMake package). Kept while the source version it was built from is the
# distribution's current one.
build_static_curl() {
    local deps="$1" apt version
    local prefix="$deps/curl" work="$deps/curl-build" state="$deps/apt"
    mkdir -p "$deps"
    _source_lists "$state"
    apt=(apt-get -q -o "Dir::Etc::SourceList=$state/sources.list" -o "Dir::Etc::SourceParts=$state/sources.list.d"
        -o "Dir::State::Lists=$state/lists")
    "${apt[@]}" update -qq >/dev/null
    version="$(cd "$state" && "${apt[@]}" source --print-uris curl 2>/dev/null |
        awk '$2 ~ /^curl_.*\.dsc$/ { sub(/^curl_/, "", $2); sub(/\.dsc$/, "", $2); print $2; exit }')"
    if [[ -z "$version" ]]; then
        echo "dist: no source package for curl in the package sources" >&2
        return 1
    fi
    if [[ -f "$prefix/lib/libcurl.a" && "$(cat "$prefix/.source-version" 2>/dev/null)" == "$version" ]]; then
        return 0
    fi
    echo "dist: building a static libcurl from curl $version"
    rm -rf "$work" "$prefix"
    mkdir -p "$work"
    (cd "$work" && "${apt[@]}" source -qq --download-only curl >/dev/null 2>&1 &&
        dpkg-source --no-check -x ./*.dsc src >/dev/null)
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
