#!/usr/bin/env bash
# The program under a real X server and window manager (Xvfb and openbox): the window carries
# its icon, and a run that fails on every file can be ended by closing the main window while
# an error report is open, as a user closes it with the window manager (Alt+F4).
#
#   close_during_report.sh PROGRAM
#
# Exits 77 (skipped) when Xvfb, openbox, xdotool or xprop is missing.
set -euo pipefail

program=$1
source "$(dirname "${BASH_SOURCE[0]}")/x_session.sh"
x_session_start tolvanex-openbox 150 800x700x24 xprop

# Every sample's target is a folder, so writing each one fails with a report.
mkdir -p "$work/home/Desktop" "$work/config" "$work/runtime" "$work/out"
chmod 700 "$work/runtime"
for sample in "$(dirname "$program")"/Samples/*; do
    name=$(basename "$sample")
    mkdir -p "$work/out/${name%.*}.xml"
done
printf '[Tolvanex]\nOption1=False\nOption2=True\nText1=%s/out/\n' "$work" >"$work/config/Kelvarin.conf"

HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime QT_QPA_PLATFORM=xcb \
    "$program" >"$work/program.log" 2>&1 &
program_pid=$!
pids+=("$program_pid")

main=$(await_window '^Tolvanex$')
sleep 1
icon=$(xprop -id "$main" _NET_WM_ICON) || fail "xprop could not read the window's icon"
[[ $icon == *"Icon (32 x 32)"* ]] || fail "the window has no icon"

# "Load Sample/Example Files", No to the question, then "Start Converting".
xdotool mousemove --window "$main" 400 230 click 1
# The question is the window called Tolvanex that is not the main one; it may take a moment.
question=
for _ in $(seq 100); do
    question=$(xdotool search --onlyvisible --name '^Tolvanex$' 2>/dev/null | grep -vx "$main" |
        head -n 1 || true)
    [[ -n $question ]] && break
    sleep 0.1
done
[[ -n $question ]] || fail "no question after Load Sample/Example Files"
xdotool windowactivate --sync "$question" key Escape
sleep 0.5
xdotool mousemove --window "$main" 260 465 click 1
await_window '^Application Error$' >/dev/null

# The window manager closes the main window while the report is open.
xdotool windowactivate --sync "$main"
xdotool key alt+F4
for _ in $(seq 100); do
    if ! kill -0 "$program_pid" 2>/dev/null; then
        wait "$program_pid" || fail "the program ended with status $?"
        echo "passed: closing the window during a report ended the run and the program"
        exit 0
    fi
    sleep 0.1
done
fail "the program still runs ten seconds after its window was closed"
