# Sourced by the window's tests under a real X server and window manager: checks their tools
# (exit 77, skipped, when one is missing), makes the work folder that is removed with the
# test's processes at the end, and starts Xvfb with openbox on a free display.
#
#   source x_session.sh
#   x_session_start NAME FIRST_DISPLAY SCREEN [TOOL]...
#
# Sets work (the folder), pids (processes ended at the end; add the program's) and DISPLAY.
# await_window TITLE prints the id of the first visible window whose title matches TITLE,
# waiting up to ten seconds for it. fail MESSAGE ends the test with the message and the
# program's log, $work/program.log; a step that fails without a word of its own still says
# which one it was.

x_session_cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}

fail() {
    echo "FAILED: $*" >&2
    if [[ -f $work/program.log ]]; then
        cat "$work/program.log" >&2
    fi
    exit 1
}

await_window() {
    local found
    for _ in $(seq 100); do
        found=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true)
        if [[ -n $found ]]; then
            echo "$found"
            return 0
        fi
        sleep 0.1
    done
    fail "no window called $1"
}

x_session_start() {
    local name=$1 number=$2 screen=$3
    shift 3
    local tool
    for tool in Xvfb openbox xdotool xwininfo "$@"; do
        if ! command -v "$tool" >/dev/null; then
            echo "skipped: $tool is missing"
            exit 77
        fi
    done
    work=$(mktemp -d "${TMPDIR:-/tmp}/$name.XXXXXX")
    pids=()
    trap x_session_cleanup EXIT
    trap 'fail "line $LINENO: $BASH_COMMAND"' ERR
    while [[ -e /tmp/.X11-unix/X$number || -e /tmp/.X$number-lock ]]; do
        number=$((number + 1))
    done
    export DISPLAY=:$number
    Xvfb "$DISPLAY" -screen 0 "$screen" -nolisten tcp >"$work/xvfb.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 50); do
        xwininfo -root >/dev/null 2>&1 && break
        sleep 0.1
    done
    openbox >"$work/openbox.log" 2>&1 &
    pids+=($!)
    sleep 1
}
