# Sourced by scripts: starts a private Xvfb and points DISPLAY at it, whatever
# display the caller has (tests must never draw on, click or screenshot the
# user's own screen). The server picks a free display number itself and reports
# it once it accepts connections; it stops when the calling script exits.
start_private_display() {
    local fifo dir n=""
    dir="$(mktemp -d)"
    fifo="$dir/displayfd"
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 &
    LEXIVAR_XVFB_PID=$!
    # The number arrives when the server is ready; a server that dies closes
    # the pipe, and 20 s is a generous bound for a busy machine.
    read -r -t 20 n <"$fifo" || true
    rm -rf "$dir"
    if [[ -z "$n" ]] || ! kill -0 "$LEXIVAR_XVFB_PID" 2>/dev/null; then
        kill "$LEXIVAR_XVFB_PID" 2>/dev/null || true
        echo "could not start Xvfb" >&2
        return 1
    fi
    export DISPLAY=":$n"
    # Tells tests/common/private-display that this display is a private one.
    export LEXIVAR_PRIVATE_DISPLAY="$DISPLAY"
    unset WAYLAND_DISPLAY
    trap 'kill "$LEXIVAR_XVFB_PID" 2>/dev/null || true' EXIT
}
