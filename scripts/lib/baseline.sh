# Sourced by scripts: the desktop baseline, a clean Debian 12 root with only
# what every desktop has, made once with mmdebstrap and kept in the project's
# build folder beside the other release inputs (never in the caller's home),
# keyed by its package list; and the check that an executable runs in
# it. Needs root (chroot, mounts in a private mount namespace).

LEXIVAR_BASELINE_SUITE=bookworm
LEXIVAR_BASELINE_PACKAGES=libgtk-3-0,libssl3,libdbus-1-3,zlib1g,fonts-wqy-microhei,libxext6

# Prints the root's path, making it first when needed. Fails (status 1) with
# a line on stderr when it cannot be made here.
baseline_root() {
    local key cache dir tmp
    key="$(printf '%s minbase %s' "$LEXIVAR_BASELINE_SUITE" "$LEXIVAR_BASELINE_PACKAGES" | sha256sum | cut -c1-16)"
    cache="${LEXIVAR_BASELINE_CACHE:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/build/dist-deps/baseline}"
    dir="$cache/$key"
    if [[ ! -f "$dir/.complete" ]]; then
        if [[ $(id -u) -ne 0 ]]; then
            echo "baseline: making the desktop root needs root" >&2
            return 1
        fi
        if ! command -v mmdebstrap >/dev/null; then
            echo "baseline: mmdebstrap is not installed" >&2
            return 1
        fi
        mkdir -p "$cache"
        # One maker at a time; a second one finds the finished root.
        exec {lock}>"$cache/.lock"
        flock "$lock"
        if [[ ! -f "$dir/.complete" ]]; then
            echo "baseline: making the desktop root in $dir (once)" >&2
            tmp="$cache/.making-$key"
            rm -rf "$tmp" "$dir"
            if ! mmdebstrap --quiet --variant=minbase --include="$LEXIVAR_BASELINE_PACKAGES" \
                "$LEXIVAR_BASELINE_SUITE" "$tmp" >&2; then
                rm -rf "$tmp"
                exec {lock}>&-
                echo "baseline: mmdebstrap could not make the root" >&2
                return 1
            fi
            touch "$tmp/.complete"
            mv "$tmp" "$dir"
        fi
        exec {lock}>&-
    fi
    echo "$dir"
}

# check_on_baseline EXECUTABLE: copies it into the root (through a mount
# that lives only as long as the check; the cached root is never written),
# requires ldd to find every library, and runs it under a private Xvfb until
# its window is mapped (at most 60 s). Status 0 only when both hold; 77 when
# the root cannot be made here (not root, no mmdebstrap, no package mirror).
check_on_baseline() {
    local exe="$1" base work rc=0
    base="$(baseline_root)" || return 77
    source "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"
    work="$(mktemp -d)"
    mkdir -p "$work/app" "$work/home" "$work/tmp" "$work/run"
    chmod 0700 "$work/run"
    cp "$exe" "$work/app/lexivar-setup"
    (
        start_private_display
        # In a mount namespace of its own: /proc and the work folder appear
        # inside the root and vanish with the namespace.
        unshare --mount --propagation private bash -s "$base" "$work" "$DISPLAY" <<'EOS'
set -euo pipefail
base="$1" work="$2" display="$3"
mount -t proc proc "$base/proc"
mount --bind "$work" "$base/mnt"
inside=(chroot "$base" /usr/bin/env -i PATH=/usr/bin:/bin HOME=/mnt/home TMPDIR=/mnt/tmp
    XDG_RUNTIME_DIR=/mnt/run DISPLAY="$display" LANG=C.UTF-8)
if ! libs="$("${inside[@]}" ldd /mnt/app/lexivar-setup 2>&1)"; then
    echo "$libs" >&2
    echo "baseline: ldd failed" >&2
    exit 1
fi
if grep -q 'not found' <<<"$libs"; then
    grep 'not found' <<<"$libs" >&2
    echo "baseline: libraries missing on a clean desktop" >&2
    exit 1
fi
echo "baseline: ldd finds all $(grep -c '=>' <<<"$libs") libraries"
"${inside[@]}" LEXIVAR_DEBUG_OUTPUT=1 /mnt/app/lexivar-setup 2>"$work/stderr.txt" &
pid=$!
mapped=""
for _ in $(seq 600); do
    if ! kill -0 "$pid" 2>/dev/null; then break; fi
    if [[ -n "$(DISPLAY="$display" xdotool search --onlyvisible --pid "$pid" 2>/dev/null)" ]]; then
        mapped=1
        break
    fi
    sleep 0.1
done
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
if [[ -z "$mapped" ]]; then
    tail -n 20 "$work/stderr.txt" >&2
    echo "baseline: the installer's window was never mapped" >&2
    exit 1
fi
echo "baseline: the installer's window was mapped"
EOS
    ) || rc=$?
    rm -rf "$work"
    return $rc
}
