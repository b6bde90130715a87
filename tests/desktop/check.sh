#!/usr/bin/env bash
# The program on the desktops that labs run: GNOME Shell (Debian 12's default
# session) and KDE Plasma's KWin, each headless on a Wayland display, buses
# and home of its own, with Qt's Wayland plugin installed, so that what is
# checked is the program's own choice of X11 where there is an X display.
# The windows are read through Xwayland's window properties and driven with
# xdotool; every process started here is ended by its id. A compositor that
# does not answer at start is ended and started once more; if it fails
# again, the check fails with a line that says what did not answer.
# Usage: tests/desktop/check.sh PROGRAM [gnome] [kwin]   (both unless named)
# The desktop "standin" is for the check's own test (tests/lib/test_harness.sh).
source "$(dirname "$0")/../x11/lib.sh" "${1:?usage: check.sh PROGRAM [gnome] [kwin]}" none
shift
desktops=("$@")
[ ${#desktops[@]} -eq 0 ] && desktops=(gnome kwin)
TINT2RC=$(cd "$(dirname "$0")/../x11" && pwd)/tint2rc

# The desktop's Xwayland: its display and, where it has one, its auth file.
find_xwayland() {
    local xwayland args
    xwayland=$(ps -o pid=,comm= --ppid "$1" | awk '$2 == "Xwayland" {print $1; exit}')
    [ -n "$xwayland" ] || return 1
    args=$(tr '\0' '\n' <"/proc/$xwayland/cmdline")
    DISPLAY=$(grep -m 1 '^:[0-9]*$' <<<"$args") || return 1
    XAUTHORITY=$(grep -A 1 -x -- -auth <<<"$args" | tail -n 1)
    [ "$XAUTHORITY" = -auth ] && XAUTHORITY=
    export DISPLAY XAUTHORITY X_SERVER="Xwayland of $DESKTOP"
}
start_desktop() {
    start_twice "$1" desktop_attempt "$1"
}
desktop_attempt() {
    DESKTOP=$1
    local home=$WORK/$1
    rm -rf "$home"
    mkdir -p "$home/runtime"
    chmod 700 "$home/runtime"
    start_bus "$1.session"
    SESSION_ENV=(
        HOME="$home" XDG_RUNTIME_DIR="$home/runtime" XDG_CONFIG_HOME="$home/config"
        XDG_CACHE_HOME="$home/cache" XDG_DATA_HOME="$home/data"
        XDG_SESSION_TYPE=wayland WAYLAND_DISPLAY="wayland-tamviron"
        DBUS_SESSION_BUS_ADDRESS="$BUS_ADDRESS"
        # No settings daemon and no dconf: settings live in memory.
        GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1
    )
    local compositor
    case $1 in
    gnome)
        # GNOME Shell needs a system bus (for logind, accounts, polkit), a
        # bus of the test's own will do: what it does not find it goes without.
        start_bus gnome.system
        SESSION_ENV+=(XDG_CURRENT_DESKTOP=GNOME DBUS_SYSTEM_BUS_ADDRESS="$BUS_ADDRESS")
        compositor=(gnome-shell --headless --wayland --virtual-monitor 1280x800
                    --wayland-display=wayland-tamviron)
        ;;
    kwin)
        # The installed binary carries a file capability that a container may
        # refuse to grant; a copy carries none.
        cp "$(command -v kwin_wayland)" "$WORK/kwin_wayland"
        SESSION_ENV+=(XDG_CURRENT_DESKTOP=KDE KDE_FULL_SESSION=true)
        compositor=("$WORK/kwin_wayland" --virtual --xwayland --width 1280 --height 800
                    --socket wayland-tamviron)
        ;;
    standin)
        # The check's own test: a compositor whose Xwayland never answers.
        compositor=("$(dirname "$0")/standin-compositor")
        ;;
    esac
    spawn "$WORK/$1.log" env -u DISPLAY -u WAYLAND_DISPLAY "${SESSION_ENV[@]}" "${compositor[@]}"
    COMPOSITOR=$SPAWNED
    # A compositor that hangs at start leaves its Xwayland without an answer:
    # each call to it is bounded, and the first that gets none ends the attempt.
    if ! wait_until "$LIMIT_COMPOSITOR_START" find_xwayland "$COMPOSITOR"; then
        not_answering "$1 did not start Xwayland within $LIMIT_COMPOSITOR_START s"
    elif ! wait_until "$LIMIT_COMPOSITOR_START" wm_running; then
        [ -s "$WORK/not-answering" ] \
            || not_answering "$1 did not manage Xwayland's windows within $LIMIT_COMPOSITOR_START s"
    else
        SESSION_ENV+=(DISPLAY="$DISPLAY")
        [ -n "$XAUTHORITY" ] && SESSION_ENV+=(XAUTHORITY="$XAUTHORITY")
        echo "$1: $("${compositor[0]}" --version 2>/dev/null | head -n 1), Xwayland on $DISPLAY"
        return 0
    fi
    tail -n 30 "$WORK/$1.log"
    return 1
}

# A program in the session: QT_QPA_PLATFORM is the user's and is left unset.
in_session() { env -u QT_QPA_PLATFORM "${SESSION_ENV[@]}" "$@"; }

# The program's windows, and the ones among them in the window list.
ours() {
    local w
    for w in $(clients); do
        xprop -id "$w" WM_CLASS 2>/dev/null | grep -q '"tamviron"$' && echo "$w"
    done
}
our_main() {
    local w
    for w in $(ours); do
        xprop -id "$w" WM_TRANSIENT_FOR | grep -q "window id" || { echo "$w"; return 0; }
    done
    return 1
}
our_test_window() {
    local w
    for w in $(ours); do
        xprop -id "$w" WM_TRANSIENT_FOR | grep -q "window id" && is_viewable "$w" && { echo "$w"; return 0; }
    done
    return 1
}
window_list_entries() {
    local w count=0
    for w in $(ours); do
        is_viewable "$w" || continue
        xprop -id "$w" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR || count=$((count + 1))
    done
    echo "$count"
}
no_frame() {
    local extents
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS)
    grep -q '= 0, 0, 0, 0' <<<"$extents" || grep -q 'not found' <<<"$extents" || return 1
    # Nothing around the client: it lies directly on the root.
    xwininfo -children -id "$1" | grep 'Parent window id:' | grep -q '(the root window)' \
        || [ "$(geometry "$(xwininfo -children -id "$1" | awk '/Parent window id:/ {print $4}')")" = "$(geometry "$1")" ]
}
click_at() { xdotool mousemove "$1" "$2" click 1; sleep 0.1; }
xmessage_window() {
    local w
    for w in $(clients); do
        xprop -id "$w" WM_CLASS 2>/dev/null | grep -q '"Xmessage"' && is_viewable "$w" && { echo "$w"; return 0; }
    done
    return 1
}
still_running() { sleep 3; ! ended "$1"; }
hidden() { ! is_viewable "$1"; }
quietly() { "$@" >/dev/null; }
no_window_of_ours() { [ -z "$(ours)" ]; }

check_desktop() {
    local name=$1 where=$2 area_check=$3
    start_desktop "$name"
    check "Qt's Wayland plugin is installed" bash -c "ls /usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so >/dev/null 2>&1"

    if [ "$name" = kwin ]; then
        # A panel along the top that KWin knows of: a dock reserving its strip.
        spawn "$WORK/panel.log" in_session tint2 -c "$TINT2RC"
    fi
    check "the work area is $where: $(wait_until 20 "$area_check"; workarea)" "$area_check"

    spawn "$WORK/$name.program" in_session "$APP"
    PROGRAM_PID=$SPAWNED
    wait_until 20 our_main >/dev/null
    check "the program is an Xwayland client" quietly our_main
    local main area
    main=$(our_main) || { cat "$WORK/$name.program"; stop_all; return; }
    wait_until 10 is_viewable "$main"
    area=$(workarea)
    check "no frame" no_frame "$main"
    check "fills the work area" wait_until 10 geometry_is "$main" "$area"
    check "one entry in the window list" [ "$(window_list_entries)" = 1 ]

    xdotool key --clearmodifiers Return
    check "Enter on the first lab button opens the test window" quietly wait_until 10 our_test_window
    local test
    test=$(our_test_window) || { stop_all; return; }
    check "test window: no frame" no_frame "$test"
    check "test window fills the work area" wait_until 10 geometry_is "$test" "$area"
    check "test window over the selection window" stacked_over "$test" "$main"
    check "still one entry in the window list" [ "$(window_list_entries)" = 1 ]

    # Another program opens a window while the test runs: the test stays on top.
    spawn /dev/null in_session xmessage -geometry +300+300 "another program"
    local other
    check "another program's window appears" quietly wait_until 10 xmessage_window
    other=$(xmessage_window) && sleep 0.5
    check "the test window stays above another program's window" stacked_over "$test" "$other"

    # The mouse-only exit, 528,512 265x33 on the test window.
    read -r x y _ <<<"$(geometry "$test")"
    click_at $((x + 660)) $((y + 528))
    check "the test window's exit hides it" wait_until 10 hidden "$test"
    check "and the program goes on" kill -0 "$PROGRAM_PID"
    # "Выход", 352,496 75x25 on the selection window, ends the program.
    read -r x y _ <<<"$(geometry "$main")"
    click_at $((x + 389)) $((y + 508))
    program_exit_code
    check "\"Выход\" ends the program with code 0" [ $? -eq 0 ]

    # The user's platform wins; without an X display the program runs on Wayland.
    spawn "$WORK/$name.wayland" in_session QT_QPA_PLATFORM=wayland "$APP"
    local wayland=$SPAWNED
    check "QT_QPA_PLATFORM=wayland: runs as a Wayland client" still_running "$wayland"
    check "and shows no X window" no_window_of_ours
    kill "$wayland"
    spawn "$WORK/$name.nox" in_session env -u DISPLAY "$APP"
    local nox=$SPAWNED
    check "no X display: runs as a Wayland client" still_running "$nox"
    check "and shows no X window" no_window_of_ours
    kill "$nox"

    STOPPED=()
    stop_all
    check "$name: every process ended (${#STOPPED[@]})" [ -z "$(left_running)" ]
}

# GNOME's top bar takes its strip off the work area.
below_top_bar() { read -r _ y _ <<<"$(workarea)"; [ "$y" -gt 0 ]; }
beside_panel() { workarea_is "0 40 1280 760"; }

for desktop in "${desktops[@]}"; do
    case $desktop in
    gnome) check_desktop gnome "below the top bar" below_top_bar ;;
    kwin) check_desktop kwin "beside the panel" beside_panel ;;
    standin) check_desktop standin "any" true ;;
    *) echo "unknown desktop $desktop"; exit 2 ;;
    esac
done
finish
