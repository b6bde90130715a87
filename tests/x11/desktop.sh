# Runs a command in a desktop session of the test's own, as a desktop with
# accessibility switched on has it: an X server, openbox, a session bus and
# the accessibility bus, which turns Qt's accessibility bridge on in the
# command. Everything started here is ended by its id.
#
# Usage: bash desktop.sh COMMAND [ARGUMENT...]
set -u

WORK=$(mktemp -d)
PIDS=()
BUS_CLIENTS=()

wait_until() { # seconds, then a command; polls every 50 ms
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        [ "$SECONDS" -ge "$deadline" ] && return 1
        sleep 0.05
    done
}
gone() { ! kill -0 "$1" 2>/dev/null; }

a11y_bus() {
    dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
        2>/dev/null | grep -o 'unix:[^ ]*'
}

# What the buses started on demand (the accessibility registry), by id.
bus_clients() { # bus address
    local name
    for name in $(dbus-send --bus="$1" --print-reply --dest=org.freedesktop.DBus / \
        org.freedesktop.DBus.ListNames 2>/dev/null | grep -o '":[0-9.]*"' | tr -d '"'); do
        dbus-send --bus="$1" --print-reply=literal --dest=org.freedesktop.DBus / \
            org.freedesktop.DBus.GetConnectionUnixProcessID "string:$name" 2>/dev/null | awk '{print $2}'
    done
}

cleanup() {
    local pid i a11y
    if [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
        a11y=$(a11y_bus)
        for pid in $( (bus_clients "$DBUS_SESSION_BUS_ADDRESS"; [ -n "$a11y" ] && bus_clients "$a11y") | sort -u); do
            [[ " ${PIDS[*]} " == *" $pid "* ]] || BUS_CLIENTS+=("$pid")
        done
    fi
    for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do
        kill "${PIDS[i]}" 2>/dev/null
        wait "${PIDS[i]}" 2>/dev/null
    done
    # They end with their bus; any still there after a while is ended here.
    for pid in "${BUS_CLIENTS[@]}"; do
        wait_until 5 gone "$pid" || kill "$pid" 2>/dev/null
    done
    rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

mkfifo "$WORK/displayfd"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$WORK/displayfd" >/dev/null 2>&1 &
PIDS+=($!)
read -r -t 20 number <"$WORK/displayfd" || { echo "Xvfb did not start"; exit 1; }
export DISPLAY=":$number"
openbox --sm-disable >"$WORK/openbox.log" 2>&1 &
PIDS+=($!)
wait_until 20 bash -c 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"' \
    || { echo "openbox did not start"; cat "$WORK/openbox.log"; exit 1; }

# The buses and what they start get a home of their own, and settings kept
# in memory: switching accessibility on must not reach the user's settings.
export XDG_RUNTIME_DIR=$WORK/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
session_env=(env HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config" GSETTINGS_BACKEND=memory)
"${session_env[@]}" dbus-daemon --session --nofork --print-address=3 3>"$WORK/bus" 2>"$WORK/dbus.log" &
PIDS+=($!)
wait_until 20 test -s "$WORK/bus" || { echo "no session bus"; cat "$WORK/dbus.log"; exit 1; }
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$WORK/bus")
export DBUS_SESSION_BUS_ADDRESS
"${session_env[@]}" /usr/libexec/at-spi-bus-launcher --launch-immediately >"$WORK/atspi.log" 2>&1 &
PIDS+=($!)
wait_until 20 a11y_bus >/dev/null || { echo "no accessibility bus"; cat "$WORK/atspi.log"; exit 1; }
# The desktop's accessibility switch (GNOME's toolkit-accessibility).
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Set \
    string:org.a11y.Status string:IsEnabled variant:boolean:true >/dev/null \
    || { echo "could not switch accessibility on"; exit 1; }

QT_QPA_PLATFORM=xcb "$@"
