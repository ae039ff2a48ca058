#!/usr/bin/env bash
# The program under a real X server and window manager (Xvfb and openbox), driven as a user
# would with the mouse and the keyboard:
#
# 1. A run that would write over one of its listed files (notes.xml, converted beside
#    itself) shows one message and converts nothing: no file of the run is written.
# 2. During a run whose first files fail, "Stop converting" on the first report ends the
#    run: no second report, the files after it are not converted, the window stays open.
# 3. On a screen that is too small for the window (QT_SCALE_FACTOR=2 on 1600x1000), the
#    window with its title bar stays wholly on the screen.
#
#   refuse_and_stop.sh PROGRAM
#
# Exits 77 (skipped) when Xvfb, openbox, xdotool or xwininfo is missing.
set -euo pipefail

program=$1
source "$(dirname "${BASH_SOURCE[0]}")/x_session.sh"
x_session_start tolvanex-refuse 170 1600x1000x24

mkdir -p "$work/home/Desktop" "$work/config" "$work/runtime"
chmod 700 "$work/runtime"

# Starts the program on the paths with the given save settings; sets program_pid and main.
start() {
    local settings=$1
    shift
    printf '[Tolvanex]\n%s\n' "$settings" >"$work/config/Kelvarin.conf"
    HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime \
        QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=${scale:-1} "$program" "$@" >"$work/program.log" 2>&1 &
    program_pid=$!
    pids+=("$program_pid")
    main=$(await_window '^Tolvanex$')
    sleep 1
}

# The box called Tolvanex that is not the main window.
await_box() {
    local box
    for _ in $(seq 100); do
        box=$(xdotool search --onlyvisible --name '^Tolvanex$' 2>/dev/null | grep -vx "$main" |
            head -n 1 || true)
        if [[ -n $box ]]; then
            echo "$box"
            return 0
        fi
        sleep 0.1
    done
    fail "no message box"
}

count_windows() {
    xdotool search --onlyvisible --name "$1" 2>/dev/null | wc -l || true
}

click_start_converting() {
    xdotool mousemove --window "$main" 260 465 click 1
}

# 1. notes.xml is listed and would be written over by its own conversion beside itself.
mkdir -p "$work/cards"
printf 'FN:Ann\n' >"$work/cards/ann.vcf"
printf '<notes/>\n' >"$work/cards/notes.xml"
start $'Option1=False\nOption2=True\nOption3=False\nOption4=True' "$work/cards"
click_start_converting
box=$(await_box)
xdotool windowactivate --sync "$box" key Return
sleep 0.5
[[ $(cat "$work/cards/notes.xml") == "<notes/>" ]] || fail "notes.xml was written over"
[[ ! -e $work/cards/ann.xml ]] || fail "the refused run converted ann.vcf"
[[ $(count_windows '^Tolvanex$') -eq 1 ]] || fail "more than one box for the refusal"
kill -0 "$program_pid" || fail "the program ended after the refusal"
xdotool windowactivate --sync "$main" key alt+F4
wait "$program_pid" || fail "the program ended with status $?"

# 2. The targets of the first three files are folders, so each of them fails with a report.
mkdir -p "$work/out"
sources=()
for name in f1 f2 f3 good; do
    printf 'FN:%s\n' "$name" >"$work/cards/$name.vcf"
    sources+=("$work/cards/$name.vcf")
done
for name in f1 f2 f3; do
    mkdir -p "$work/out/$name.xml"
done
start "$(printf 'Option1=False\nOption2=True\nOption3=True\nOption4=False\nText1=%s/out/' "$work")" \
    "${sources[@]}"
click_start_converting
report=$(await_window '^Application Error$')
# From OK, the report's default button, Tab reaches "Stop converting".
xdotool windowactivate --sync "$report" key Tab key space
sleep 1.5
[[ $(count_windows '^Application Error$') -eq 0 ]] || fail "a report after Stop converting"
[[ ! -e $work/out/good.xml ]] || fail "the stopped run went on to good.vcf"
[[ $(count_windows '^Tolvanex$') -eq 1 ]] || fail "a box after Stop converting"
kill -0 "$program_pid" || fail "Stop converting ended the program"
xdotool windowactivate --sync "$main" key alt+F4
wait "$program_pid" || fail "the program ended with status $?"

# 3. Twice the size, the window is taller than the screen.
scale=2 start 'Option1=True'
frame=$(xdotool getwindowgeometry --shell "$main") || fail "no geometry for the window"
eval "$frame"
# The window manager's frame around the window: the title bar above it.
parent=$(xwininfo -id "$main" -tree | awk '/Parent window id:/ { print $4 }')
top=$(xwininfo -id "$parent" | awk '/Absolute upper-left Y:/ { print $4 }')
bottom=$((Y + HEIGHT))
((top >= 0 && X >= 0 && bottom <= 1000 && X + WIDTH <= 1600)) ||
    fail "the window lies off the screen: frame top $top, window $X,$Y ${WIDTH}x$HEIGHT"
xdotool windowactivate --sync "$main" key alt+F4
wait "$program_pid" || fail "the program ended with status $?"
echo "passed: the refused run wrote nothing, Stop converting ended the run, the window fits"
