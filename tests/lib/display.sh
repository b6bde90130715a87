# An X server (Xvfb) on a free display and a window manager on it, for the
# real-window tests, the package checks, the Wine tests and the benchmarks.
# Sourced after harness.sh and buses.sh.

# start_display [WM]: openbox unless another is named (xfwm4, metacity), or
# none. Sets DISPLAY and WM. XVFB_SCREEN (default 1280x800x24) and XVFB_DPI
# (the screen's physical resolution) shape the screen.
start_display() {
    WM=${1:-openbox}
    case $WM in
    openbox | xfwm4 | metacity | none) ;;
    *) echo "unknown window manager $WM"; exit 2 ;;
    esac
    start_twice "Xvfb" xvfb_attempt
    [ "$WM" = none ] || start_twice "$WM on $DISPLAY" window_manager_attempt
    # The first key from xdotool's device makes the server switch keyboards,
    # and a window manager's key binding can miss the key that does it (an
    # Alt+F4 as the first key reached the program in 5 of 30 fresh servers,
    # after a Shift in none of 30): a key nobody looks at goes first.
    xdotool key shift
}

wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }

xvfb_attempt() {
    local fifo=$WORK/displayfd number fd
    rm -f "$fifo"
    mkfifo "$fifo"
    # Opened for reading and writing first, the pipe blocks neither opening.
    exec {fd}<>"$fifo"
    # -noreset: without a window manager the probe below is the server's only
    # client, and its leaving resets the server; a program connecting just
    # then is dropped with the reset (seen: "could not connect to display").
    spawn /dev/null Xvfb -displayfd 3 -screen 0 "${XVFB_SCREEN:-1280x800x24}" \
        ${XVFB_DPI:+-dpi "$XVFB_DPI"} -nolisten tcp -noreset 3>"$fifo"
    read -r -t "$LIMIT_DISPLAY_START" number <&"$fd"
    exec {fd}<&-
    rm -f "$fifo"
    [ -n "$number" ] || { not_answering "Xvfb did not answer within $LIMIT_DISPLAY_START s"; return 1; }
    export DISPLAY=":$number" X_SERVER=Xvfb
    # It answers once a client can read the root window.
    bounded "$LIMIT_DISPLAY_START" "Xvfb on $DISPLAY" xprop -root -len 0 _NET_SUPPORTED >/dev/null 2>&1
    [ ! -s "$WORK/not-answering" ]
}

window_manager_attempt() {
    local command=(openbox --sm-disable) bus=()
    case $WM in
    # Xfce's: its settings come from xfconfd over D-Bus. Its compositor would
    # paint through software GL on Xvfb and changes nothing looked at here.
    xfwm4) command=(xfwm4 --compositor=off --sm-client-disable) ;;
    metacity) command=(metacity --sm-disable) ;;
    esac
    if [ "$WM" != openbox ]; then
        # A session bus for the window manager alone, so that GLib does not
        # start one that outlives the script.
        start_bus "$WM"
        bus=(env "DBUS_SESSION_BUS_ADDRESS=$BUS_ADDRESS" NO_AT_BRIDGE=1)
    fi
    spawn "$WORK/wm.log" "${bus[@]}" "${command[@]}"
    wait_until "$LIMIT_DISPLAY_START" wm_running || {
        not_answering "$WM did not answer within $LIMIT_DISPLAY_START s on $DISPLAY"
        cat "$WORK/wm.log"
        return 1
    }
}
