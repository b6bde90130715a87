# D-Bus for the scripts: bus daemons of their own, and the accessibility bus
# with the desktop's accessibility switch on, as a desktop with a screen
# reader has them. Sourced after harness.sh.

# The bus daemons and what they start get a home of their own, and settings
# kept in memory: nothing reaches the user's settings.
BUS_ENV=(env HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config" GSETTINGS_BACKEND=memory)

# Starts a bus daemon; its address is then in BUS_ADDRESS.
start_bus() { # a name for its files
    start_twice "dbus-daemon ($1)" bus_attempt "$1"
}
bus_attempt() {
    local file=$WORK/bus.$1
    rm -f "$file"
    spawn "$WORK/bus.$1.log" "${BUS_ENV[@]}" dbus-daemon --session --nofork --print-address=3 3>"$file"
    wait_until "$LIMIT_BUS_START" test -s "$file" || {
        not_answering "dbus-daemon ($1) did not answer within $LIMIT_BUS_START s"
        return 1
    }
    BUS_ADDRESS=$(head -n 1 "$file")
}

a11y_bus() {
    dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
        2>/dev/null | grep -o 'unix:[^ ]*'
}

# A session bus for the script (DBUS_SESSION_BUS_ADDRESS), the accessibility
# bus, and the switch that turns Qt's accessibility bridge on.
start_accessibility() {
    mkdir -p -m 700 "$WORK/run"
    export XDG_RUNTIME_DIR=$WORK/run
    start_bus session
    export DBUS_SESSION_BUS_ADDRESS=$BUS_ADDRESS
    start_twice "the accessibility bus" accessibility_attempt
}
accessibility_attempt() {
    spawn "$WORK/atspi.log" "${BUS_ENV[@]}" /usr/libexec/at-spi-bus-launcher --launch-immediately
    wait_until "$LIMIT_BUS_START" a11y_bus >/dev/null || {
        not_answering "the accessibility bus did not answer within $LIMIT_BUS_START s"
        return 1
    }
    # GNOME's toolkit-accessibility.
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Set \
        string:org.a11y.Status string:IsEnabled variant:boolean:true >/dev/null
}
