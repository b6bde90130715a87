# Runs a command in a desktop session of the test's own, as a desktop with
# accessibility switched on has it: an X server, openbox, a session bus and
# the accessibility bus, which turns Qt's accessibility bridge on in the
# command. Everything started here is ended by its id.
#
# Usage: bash desktop.sh COMMAND [ARGUMENT...]
LIB=$(cd "$(dirname "${BASH_SOURCE[0]}")/../lib" && pwd)
source "$LIB/harness.sh"
source "$LIB/buses.sh"
source "$LIB/display.sh"

start_display
start_accessibility
# The command's result is the script's; what it started ends with it.
QT_QPA_PLATFORM=xcb "$@"
