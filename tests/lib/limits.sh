# The time limits of the test and benchmark scripts, in seconds: each is
# set here and nowhere else. TAMVIRON_LIMIT_<NAME> in the environment
# overrides one. Sourced.
harness_limit() { local name="TAMVIRON_LIMIT_$1"; echo "${!name:-$2}"; }
LIMIT_X_CALL=$(harness_limit X_CALL 10)              # one X client call: xprop, xwininfo, xdotool
LIMIT_BUS_CALL=$(harness_limit BUS_CALL 10)          # one D-Bus call
LIMIT_DISPLAY_START=$(harness_limit DISPLAY_START 20) # Xvfb, then its window manager, answering
LIMIT_BUS_START=$(harness_limit BUS_START 20)         # a bus daemon, the accessibility bus
LIMIT_COMPOSITOR_START=$(harness_limit COMPOSITOR_START 60) # GNOME Shell or KWin and its Xwayland
LIMIT_SCREEN_READER_START=$(harness_limit SCREEN_READER_START 60) # Orca listening on the accessibility bus
LIMIT_PROGRAM_START=$(harness_limit PROGRAM_START 30) # a program's first window, and its focus
LIMIT_WINE_START=$(harness_limit WINE_START 180)      # a new Wine prefix and its server
LIMIT_WINE_CALL=$(harness_limit WINE_CALL 120)        # one Wine program run to its end
LIMIT_WINE_SUITE=$(harness_limit WINE_SUITE 1200)     # a whole test suite under Wine
LIMIT_ROOT_CALL=$(harness_limit ROOT_CALL 1800)       # one command in a Debian root (debootstrap, apt-get, make)
LIMIT_STOP=$(harness_limit STOP 10)                   # a process asked to end, before it is killed
export LIMIT_X_CALL LIMIT_BUS_CALL LIMIT_WINE_CALL LIMIT_ROOT_CALL
