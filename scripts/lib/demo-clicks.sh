#!/usr/bin/env bash
# Clicks through one installation on the current (private) display the way a
# person would, saving a screenshot of every page, then prints where the
# product went. Used by scripts/demo when there is no display of its own.
#   demo-clicks.sh BUILD_DIR OUT_DIR INSTALLER_ARGS...
set -euo pipefail
build="$1"
out="$2"
shift 2

# A home of the demo's own: every run starts as a first installation, and
# the records of a real installation on this machine are left alone.
home="$out/home"
rm -rf "$home" "$out"/page-*.png
mkdir -p "$home"
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share"
registry="$XDG_CONFIG_HOME/ZeRinSoft/Lexivar.reg"

# Centres of the controls, in window coordinates, as the main window's layout
# places them (600x400).
declare -A at=(
    [defaultInstallBtn]="300 259"
    [customeBtn]="300 310"
    [backBtn]="36 17"
    [closebtn]="577 18"
)

# The window names every page it turns to on its diagnostic output; the
# clicks below wait for those lines rather than for fixed times.
log="$out/setup-stderr.txt"
LEXIVAR_DEBUG_OUTPUT=1 "$build/lexivar-setup" "$@" 2>"$log" &
setup=$!

fail() {
    echo "demo: $*" >&2
    kill "$setup" 2>/dev/null || true
    exit 1
}

# Only this run's window: other programs on the display may carry the same
# name. Its title is the installer's name in the interface language, the one
# the tests find it by (kMainWindowName in tests/mainwnd/e2e_support.h).
wid="$(timeout 30 xdotool search --sync --onlyvisible --pid "$setup" --name '^Lexivar (Setup|安装程序|安裝程式)$' | head -1)" || {
    # Exit code -1: another installer of this user holds the single-instance lock.
    for _ in $(seq 1 20); do
        kill -0 "$setup" 2>/dev/null || break
        sleep 0.1
    done
    if ! kill -0 "$setup" 2>/dev/null; then
        code=0
        wait "$setup" || code=$?
        [[ $code == 255 ]] && fail "another installer is running; close it and try again"
    fi
    fail "the installer window did not appear"
}

click() {
    # shellcheck disable=SC2086
    xdotool mousemove --window "$wid" ${at[$1]} click 1
}
pages_shown() { grep -c "page $1[[:space:]]*\$" "$log" || true; }
# Clicks a control until the window names page N once more (at most 20 s):
# a click that arrives while the page before is still being set up can be
# lost on a busy machine, and another one then does what it should have.
click_to_page() {
    local before i
    before="$(pages_shown "$2")"
    for i in $(seq 0 199); do
        (($(pages_shown "$2") > before)) && return 0
        kill -0 "$setup" 2>/dev/null || fail "the installer ended on the way to page $2"
        ((i % 30 == 0)) && click "$1"
        sleep 0.1
    done
    fail "page $2 did not appear after clicks on $1"
}
# A screenshot once the window shows something (its first frame may still be
# on the way when it is mapped).
shot() {
    for _ in $(seq 1 100); do
        import -window "$wid" "$out/page-$1.png"
        [[ "$(identify -format '%[fx:standard_deviation>0]' "$out/page-$1.png")" == 1 ]] && break
        sleep 0.1
    done
    echo "demo: $out/page-$1.png"
}

shot 0-default
click_to_page customeBtn 1
shot 1-custom
click_to_page backBtn 0
click_to_page defaultInstallBtn 2
shot 2-progress

# The finished page follows the installation (at most a minute here); the
# records are written before it shows.
for _ in $(seq 1 600); do
    (($(pages_shown 3) > 0)) && break
    kill -0 "$setup" 2>/dev/null || fail "the installer ended before the installation finished"
    sleep 0.1
done
(($(pages_shown 3) > 0)) || fail "the installation did not finish within a minute"
grep -q "^InstallPath" "$registry" 2>/dev/null || fail "the finished page shows but nothing was recorded"
shot 3-finished

installed="$(sed -n 's/^InstallPath\tREG_SZ\t//p' "$registry")"
click closebtn
# Closing delivers the last usage events first (at most a few seconds).
for _ in $(seq 1 150); do
    kill -0 "$setup" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$setup" 2>/dev/null && fail "the installer did not close"
wait "$setup" || fail "the installer exited with code $?"
[[ -x "$installed/lexivar.exe" ]] || fail "no product in $installed"
echo "demo: Lexivar was installed into $installed"
