# The session the Windows build's test programs run in under Wine: an X
# server and a window manager, a Wine prefix and one long-lived Wine server,
# so that each test starts at once (tests/lib). Wine's services must not be
# started from CTest's output pipe, so they run detached, their output
# discarded.
#
#   session.sh start DIR    start them; DIR/env tells tests/wine/run where
#   session.sh stop DIR     end them by process id and the server with them
set -u
action=${1:?start or stop}
dir=$(mkdir -p "${2:?session folder}" && cd "$2" && pwd)
LIB=$(cd "$(dirname "${BASH_SOURCE[0]}")/../lib" && pwd)

stop() {
    [ -f "$dir/env" ] || return 0
    (
        # shellcheck source=/dev/null
        source "$dir/env"
        WORK=$dir/work
        source "$LIB/harness.sh"
        source "$LIB/wine.sh"
        # The harness ends the processes in work/pids, the server first.
        at_exit stop_wine
    )
    rm -rf "$dir/env" "$dir/work"
}

case $action in
stop)
    stop
    echo "session ended"
    exit 0
    ;;
start) ;;
*) echo "start or stop"; exit 2 ;;
esac

stop
mkdir -p "$dir/work"
WORK=$dir/work
HARNESS_DETACH=1
source "$LIB/harness.sh"
source "$LIB/buses.sh"
source "$LIB/display.sh"
source "$LIB/wine.sh"
start_display
start_wine "$dir/prefix"
cat >"$dir/env" <<ENV
export DISPLAY=$DISPLAY
export WINEPREFIX=$WINEPREFIX
export WINEDEBUG=$WINEDEBUG
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES"
${WINEARCH:+export WINEARCH=$WINEARCH}
# Qt's messages reach the terminal only when asked for: a Windows program
# whose standard error is no console sends them to the debugger.
export QT_FORCE_STDERR_LOGGING=1
ENV
# What was started lives on until session.sh stop.
HARNESS_KEEP=1
echo "session on $DISPLAY, prefix $WINEPREFIX (${WINEARCH:-win64}, Windows $(wine_windows_version))"
