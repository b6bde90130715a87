# Shared by the real-window tests: an X server and a window manager of the
# test's own, helpers to read the window system, and a tally of checks.
set -u

APP=${1:?path to tamviron}
PROBE=${2:?path to tamviron-probe}
WORK=$(mktemp -d)
PASSED=0
FAILED=0
PIDS=()

# A command that start_program puts before the program (wine, for a Windows build).
RUN_UNDER=()

cleanup() {
    local pid
    if declare -F cleanup_more >/dev/null; then
        cleanup_more
    fi
    for pid in "${PIDS[@]}"; do
        kill "$pid" 2>/dev/null
    done
    for pid in "${PIDS[@]}"; do
        wait "$pid" 2>/dev/null
    done
    rm -rf "$WORK"
}
trap cleanup EXIT

check() { # description, then a command that must succeed
    local what=$1
    shift
    if "$@"; then
        PASSED=$((PASSED + 1))
        echo "PASS: $what"
    else
        FAILED=$((FAILED + 1))
        echo "FAIL: $what"
    fi
}

finish() {
    echo "$PASSED passed, $FAILED failed"
    [ "$FAILED" -eq 0 ]
}

wait_until() { # seconds, then a command; polls every 50 ms
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        [ "$SECONDS" -ge "$deadline" ] && return 1
        sleep 0.05
    done
}

# Starts Xvfb on a free display and a window manager on it: openbox unless
# another is named (xfwm4, metacity). XVFB_DPI sets the screen's physical
# resolution.
start_display() {
    WM=${1:-openbox}
    mkfifo "$WORK/displayfd"
    Xvfb -displayfd 3 -screen 0 1280x800x24 ${XVFB_DPI:+-dpi "$XVFB_DPI"} -nolisten tcp \
        3>"$WORK/displayfd" >/dev/null 2>&1 &
    PIDS+=($!)
    local number
    read -r -t 20 number <"$WORK/displayfd" || { echo "Xvfb did not start"; exit 1; }
    export DISPLAY=":$number"
    local wm_command=(openbox --sm-disable) bus=()
    case $WM in
    openbox) ;;
    # Xfce's: its settings come from xfconfd over D-Bus. Its compositor would
    # paint through software GL on Xvfb and changes nothing looked at here.
    xfwm4) wm_command=(xfwm4 --compositor=off --sm-client-disable) ;;
    metacity) wm_command=(metacity --sm-disable) ;;
    *) echo "unknown window manager $WM"; exit 1 ;;
    esac
    if [ "$WM" != openbox ]; then
        # A session bus of the test's own, for the window manager alone, so
        # that GLib does not start one that outlives the test.
        dbus-daemon --session --nofork --print-address=3 3>"$WORK/bus" >/dev/null 2>&1 &
        PIDS+=($!)
        wait_until 10 test -s "$WORK/bus" || { echo "dbus-daemon did not start"; exit 1; }
        bus=(env "DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$WORK/bus")" NO_AT_BRIDGE=1)
    fi
    local attempt wm_pid
    for attempt in 1 2 3; do
        "${bus[@]}" "${wm_command[@]}" >"$WORK/wm.log" 2>&1 &
        wm_pid=$!
        PIDS+=("$wm_pid")
        wait_until 10 bash -c 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"' \
            && return 0
        kill "$wm_pid" 2>/dev/null
        wait "$wm_pid" 2>/dev/null
    done
    echo "$WM did not start on $DISPLAY"
    cat "$WORK/wm.log"
    exit 1
}

# A panel along the top edge, 40 pixels high, that reserves its strip with
# _NET_WM_STRUT_PARTIAL; the window manager takes it off the work area.
start_panel() {
    tint2 -c "$(dirname "${BASH_SOURCE[0]}")/tint2rc" >"$WORK/panel.log" 2>&1 &
    PANEL_PID=$!
    PIDS+=("$PANEL_PID")
    wait_until 10 workarea_is "0 40 1280 760" || { echo "the panel did not take its strip"; cat "$WORK/panel.log"; }
}

stop_panel() {
    kill "$PANEL_PID" 2>/dev/null
    wait "$PANEL_PID" 2>/dev/null
}

# Starts a program (the app or the probe); its state lines go to $WORK/state.
start_program() {
    : >"$WORK/state"
    "${RUN_UNDER[@]}" "$1" >"$WORK/state" 2>"$WORK/stderr" &
    PROGRAM_PID=$!
    PIDS+=("$PROGRAM_PID")
    wait_until 20 main_window >/dev/null || { echo "no window appeared"; cat "$WORK/stderr"; exit 1; }
    # Input goes nowhere until the window manager has given the window the focus.
    wait_until 20 is_active "$(main_window)" || { echo "the window never became active"; exit 1; }
}

program_exit_code() { # waits up to 10 s for the program to end
    local i
    for i in $(seq 200); do
        if ! kill -0 "$PROGRAM_PID" 2>/dev/null; then
            wait "$PROGRAM_PID"
            return $?
        fi
        sleep 0.05
    done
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
