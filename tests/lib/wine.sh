# Wine for the Windows build's tests and benchmark: a prefix of the script's
# own with one long-lived Wine server, so that each Windows program starts
# at once. Sourced after harness.sh; call start_wine after start_display (a
# prefix's desktop keeps the display it was made on).

# The prefix is WINEARCH's (win64 when unset, win32 for the 32-bit build)
# and says it is the Windows of TAMVIRON_WINE_VERSION (win7, win81, win10;
# Wine's own choice when unset).
#
# Wine writes no menu entries into the home folder and asks to install no
# .NET or browser engine.
export WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree,mshtml="

# One Wine program run to its end, under its limit.
wine_run() { bounded "$LIMIT_WINE_CALL" "Wine ($WINEPREFIX)" wine "$@"; }
# reg.exe on the prefix's own registry view: with 32-bit Wine installed,
# `wine reg` in a 64-bit prefix is the 32-bit reg.exe, which sees the 32-bit
# view (WOW6432Node) unless told.
wine_reg() {
    if [ "${WINEARCH:-win64}" = win64 ]; then
        wine_run reg "$@" /reg:64
    else
        wine_run reg "$@"
    fi
}
# A Linux path as Windows programs under Wine name it.
wine_path() { bounded "$LIMIT_WINE_CALL" "Wine ($WINEPREFIX)" winepath -w "$1" 2>/dev/null | tr -d '\r'; }
# A value of a registry key, read through reg export: reg query prints in the
# console's OEM code page, which loses Cyrillic when its output is a pipe.
registry_value() { # key, value name
    local file="$WORK/key.reg"
    rm -f "$file"
    wine_reg export "$1" "$(wine_path "$file")" /y >/dev/null 2>&1 || return
    iconv -f UTF-16 -t UTF-8 "$file" | tr -d '\r' | sed -n "s/^\"$2\"=//p" \
        | sed -E 's/^"(.*)"$/\1/; s/^dword:0*([0-9a-f]+)$/0x\1/; s/\\\\/\\/g'
}

start_wine() { # prefix folder
    export WINEPREFIX=$1
    start_twice "the Wine server for $WINEPREFIX" wine_attempt
    at_exit stop_wine
}
wine_attempt() {
    mkdir -p "$WINEPREFIX" # the server will not start for a folder that is not there
    # The server leaves the process that started it, which returns at once.
    bounded "$LIMIT_WINE_START" "wineserver" \
        ${HARNESS_DETACH:+setsid} wineserver -p </dev/null >/dev/null 2>&1
    [ -s "$WORK/not-answering" ] && return 1
    if ! bounded "$LIMIT_WINE_START" "Wine making $WINEPREFIX" wine wineboot -i </dev/null >/dev/null 2>&1 \
        || ! wine_version_set \
        || ! bounded "$LIMIT_WINE_START" "Wine in $WINEPREFIX" wine cmd /c exit </dev/null >/dev/null 2>&1; then
        [ -s "$WORK/not-answering" ] || not_answering "Wine did not make its prefix $WINEPREFIX"
        stop_wine
        rm -rf "$WINEPREFIX"
        return 1
    fi
}

wine_version_set() {
    [ -n "${TAMVIRON_WINE_VERSION:-}" ] || return 0
    bounded "$LIMIT_WINE_START" "winecfg in $WINEPREFIX" wine winecfg -v "$TAMVIRON_WINE_VERSION" \
        </dev/null >/dev/null 2>&1
}
# What the prefix says of itself: "6.1 7601 Service Pack 1", "10.0 19043 ".
wine_windows_version() {
    local key='HKLM\Software\Microsoft\Windows NT\CurrentVersion' v
    v=$(registry_value "$key" CurrentVersion)
    [ "$v" = 6.3 ] && v="$(printf '%d' "$(registry_value "$key" CurrentMajorVersionNumber)").$(printf '%d' "$(registry_value "$key" CurrentMinorVersionNumber)")"
    echo "$v $(registry_value "$key" CurrentBuildNumber) $(registry_value "$key" CSDVersion)"
}

# Ends the server and every Wine process of the prefix.
stop_wine() {
    [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ] || return 0
    bounded "$LIMIT_STOP" "wineserver -k" wineserver -k 2>/dev/null
    bounded "$LIMIT_STOP" "wineserver -w" wineserver -w 2>/dev/null
    return 0
}
