# The real-window tests' helpers (tests/x11/lib.sh), for the Windows build
# under Wine: a Wine prefix and server of the test's own on its own display.
source "$(dirname "${BASH_SOURCE[0]}")/../x11/lib.sh"

# Wine writes no menu entries into the home folder and asks to install no
# .NET or browser engine.
export WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree,mshtml="
RUN_UNDER=(wine)
# Wine turns its programs' text into the locale's encoding: keep the Cyrillic.
export LC_ALL=C.UTF-8

# A fresh prefix in the test's folder and one long-lived server for it; each
# Wine program then starts without waiting for Wine's services. Call after
# start_display: a prefix's desktop keeps the display it was made on.
start_wine() {
    export WINEPREFIX="$WORK/prefix"
    mkdir -p "$WINEPREFIX"  # the server will not start for a folder that is not there
    wineserver -p </dev/null >/dev/null 2>&1
    wine wineboot -i </dev/null >/dev/null 2>&1
}

cleanup_more() {
    [ -n "${WINEPREFIX:-}" ] && wineserver -k 2>/dev/null
    [ -n "${WINEPREFIX:-}" ] && wineserver -w 2>/dev/null
}

# The native path of a file in the prefix: C:\... as Wine maps it.
in_prefix() { echo "$WINEPREFIX/drive_c/$1"; }
