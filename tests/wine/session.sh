# The session the Windows build's test programs run in under Wine: an X
# server and a window manager, a Wine prefix and one long-lived Wine server,
# so that each test starts at once. Wine's services must not be started from
# CTest's output pipe, so they run detached, their output discarded.
#
#   session.sh start DIR    start them; DIR/env tells tests/wine/run where
#   session.sh stop DIR     end them by process id and the server with them
set -u
action=${1:?start or stop}
dir=${2:?session folder}

stop() {
    if [ -f "$dir/env" ]; then
        # shellcheck source=/dev/null
        source "$dir/env"
        wineserver -k 2>/dev/null
        local pid
        for pid in $(cat "$dir/pids" 2>/dev/null); do
            kill "$pid" 2>/dev/null
        done
        for pid in $(cat "$dir/pids" 2>/dev/null); do
            while kill -0 "$pid" 2>/dev/null; do sleep 0.1; done
        done
        wineserver -w 2>/dev/null
        rm -f "$dir/env" "$dir/pids"
    fi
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
mkdir -p "$dir"
rm -f "$dir/displayfd"
mkfifo "$dir/displayfd"
setsid Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$dir/displayfd" </dev/null >/dev/null 2>&1 &
echo $! >"$dir/pids"
read -r -t 20 number <"$dir/displayfd" || { echo "Xvfb did not start"; exit 1; }
rm -f "$dir/displayfd"
export DISPLAY=":$number"
setsid openbox --sm-disable </dev/null >/dev/null 2>&1 &
echo $! >>"$dir/pids"

export WINEPREFIX="$dir/prefix"
cat >"$dir/env" <<ENV
export DISPLAY=$DISPLAY
export WINEPREFIX=$WINEPREFIX
export WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree,mshtml="
# Qt's messages reach the terminal only when asked for: a Windows program
# whose standard error is no console sends them to the debugger.
export QT_FORCE_STDERR_LOGGING=1
ENV
# shellcheck source=/dev/null
source "$dir/env"
mkdir -p "$WINEPREFIX"  # the server will not start for a folder that is not there
setsid wineserver -p </dev/null >/dev/null 2>&1
wine wineboot -i </dev/null >/dev/null 2>&1
wine cmd /c exit </dev/null >/dev/null 2>&1
echo "session on $DISPLAY, prefix $WINEPREFIX"
