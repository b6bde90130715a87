# Shared by the real-window tests: an X server and a window manager of the
# test's own (tests/lib), helpers to read the window system, and a tally of
# checks.
LIB=$(cd "$(dirname "${BASH_SOURCE[0]}")/../lib" && pwd)
source "$LIB/harness.sh"
source "$LIB/buses.sh"
source "$LIB/display.sh"

APP=${1:?path to tamviron}
PROBE=${2:?path to tamviron-probe}

# A command that start_program puts before the program (wine, for a Windows build).
RUN_UNDER=()
# The journal's configuration the program sees as the system's, where a test
# gives one (tests/lib/sysconfig.sh): a file, or "-" for none at all.
SYSTEM_CONFIG=

# A panel along the top edge, 40 pixels high, that reserves its strip with
# _NET_WM_STRUT_PARTIAL; the window manager takes it off the work area.
start_panel() {
    spawn "$WORK/panel.log" tint2 -c "$(dirname "${BASH_SOURCE[0]}")/tint2rc"
    PANEL_PID=$SPAWNED
    wait_until 10 workarea_is "0 40 1280 760" || { echo "the panel did not take its strip"; cat "$WORK/panel.log"; }
}

stop_panel() {
    kill "$PANEL_PID" 2>/dev/null
    wait "$PANEL_PID" 2>/dev/null
}

# Starts a program (the app or the probe) with any arguments given after it;
# its state lines go to $WORK/state.
start_program() {
    : >"$WORK/state"
    local config=()
    [ -n "$SYSTEM_CONFIG" ] && config=("$SYSCONFIG" "$SYSTEM_CONFIG")
    "${RUN_UNDER[@]}" "${config[@]}" "$@" >"$WORK/state" 2>"$WORK/stderr" &
    PROGRAM_PID=$!
    started "$PROGRAM_PID"
    wait_until "$LIMIT_PROGRAM_START" main_window >/dev/null \
        || { echo "FAIL: no window appeared within $LIMIT_PROGRAM_START s"; cat "$WORK/stderr"; exit 1; }
    # Input goes nowhere until the window manager has given the window the focus.
    wait_until "$LIMIT_PROGRAM_START" is_active "$(main_window)" \
        || { echo "FAIL: the window did not become active within $LIMIT_PROGRAM_START s"; exit 1; }
}

# Waits for the program to end (as long as a start may take); one that does
# not is said with what it printed and where it waits, then ended, so that
# the checks after it see no window of it.
program_exit_code() {
    local deadline=$((SECONDS + LIMIT_PROGRAM_START))
    while [ "$SECONDS" -lt "$deadline" ]; do
        if ! kill -0 "$PROGRAM_PID" 2>/dev/null; then
            wait "$PROGRAM_PID"
            return $?
        fi
        sleep 0.05
    done
    echo "    the program did not end within $LIMIT_PROGRAM_START s:" \
        "$(ps -o stat=,wchan= -p "$PROGRAM_PID" 2>/dev/null)"
    tail -n 5 "$WORK/stderr" | sed 's/^/    /'
    kill -KILL "$PROGRAM_PID" 2>/dev/null
    wait "$PROGRAM_PID" 2>/dev/null
    return 124
}

# Managed windows, less docks such as a panel.
clients() {
    local w
    for w in $(xprop -root _NET_CLIENT_LIST 2>/dev/null | sed -n 's/.*# //p' | tr -d ','); do
        xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_DOCK || echo "$w"
    done
}

# The main window is the client that is transient for nothing.
main_window() {
    local w
    for w in $(clients); do
        if ! xprop -id "$w" WM_TRANSIENT_FOR | grep -q "window id"; then
            echo "$w"
            return 0
        fi
    done
    return 1
}

test_window() {
    local w
    for w in $(clients); do
        if xprop -id "$w" WM_TRANSIENT_FOR | grep -q "window id"; then
            echo "$w"
            return 0
        fi
    done
    return 1
}

# The window that the window manager put around a client, or the client
# itself where it has none: its ancestor just below the root.
outer_window() {
    local w=$1 parent
    while parent=$(xwininfo -children -id "$w" | grep 'Parent window id:') \
        && ! grep -q '(the root window)' <<<"$parent"; do
        w=$(awk '{print $4}' <<<"$parent")
    done
    echo "$w"
}

stacked_over() { # window $1 lies higher than window $2
    local order
    order=$(xprop -root _NET_CLIENT_LIST_STACKING | sed -n 's/.*# //p' | tr -d ',' | tr ' ' '\n')
    [ "$(grep -nx "$1" <<<"$order" | cut -d: -f1)" -gt "$(grep -nx "$2" <<<"$order" | cut -d: -f1)" ]
}

is_viewable() { xwininfo -id "$1" 2>/dev/null | grep -q "IsViewable"; }
test_window_shown() { local w; w=$(test_window) && is_viewable "$w"; }
test_window_gone() { ! test_window_shown; }

geometry() { # x y width height of a window on the root
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
        /^  Width/ {w=$2} /^  Height/ {h=$2} END {print x, y, w, h}'
}

workarea() {
    xprop -root _NET_WORKAREA | sed 's/.*= //' | awk -F', ' '{print $1, $2, $3, $4}'
}

# Task bar entries: managed windows that do not ask to be left off it.
taskbar_entries() {
    local w count=0
    for w in $(clients); do
        xprop -id "$w" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR || count=$((count + 1))
    done
    echo "$count"
}

# The probe's last state line, and one field of it.
state() { tail -n 1 "$WORK/state"; }
field() { state | tr ' ' '\n' | sed -n "s/^$1=//p"; }
state_has() { state | grep -q -- "$1"; }
wait_state() { wait_until "${2:-10}" state_has "$1"; }

key() { xdotool key --clearmodifiers "$@"; sleep 0.1; }

active_window() { printf '0x%x\n' "$(xprop -root _NET_ACTIVE_WINDOW | sed -n 's/.*# //p')" 2>/dev/null; }
is_active() { [ "$(active_window)" = "$(printf '0x%x' "$1")" ]; }
geometry_is() { [ "$(geometry "$1")" = "$2" ]; }
workarea_is() { [ "$(workarea)" = "$1" ]; }
