# The real-window tests' helpers (tests/x11/lib.sh), for the Windows build
# under Wine: a Wine prefix and server of the test's own (tests/lib/wine.sh)
# on its own display.
source "$(dirname "${BASH_SOURCE[0]}")/../x11/lib.sh"
source "$LIB/wine.sh"

RUN_UNDER=(wine)
# Wine turns its programs' text into the locale's encoding: keep the Cyrillic.
export LC_ALL=C.UTF-8

# The native path of a file in the prefix: C:\... as Wine maps it.
in_prefix() { echo "$WINEPREFIX/drive_c/$1"; }
