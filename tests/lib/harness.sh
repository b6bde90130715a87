# Shared by every test and benchmark script that starts or talks to an
# outside program (an X server, a compositor, a bus, Wine, a Debian root):
# the time limits, calls that always return, the processes a script started
# and their ending, and a tally of checks. Sourced; sets WORK (a folder of
# the script's own, removed at its end) unless the script has set it.
#
# A call that gets no answer within its limit is killed. While a server is
# being started (start_twice) that fails the attempt, and the server is
# started once more; at any other time the script fails at once with a line
# "FAIL: <what> did not answer within <n> s (<command>)" and ends everything
# it started.
set -u
HARNESS_LIB=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

source "$HARNESS_LIB/limits.sh"

# The system's configuration for a program under test, in a mount namespace
# of its own: "$SYSCONFIG" CONF COMMAND... (tests/lib/sysconfig.sh).
SYSCONFIG=$HARNESS_LIB/sysconfig.sh
export SYSCONFIG
with_system_config() { "$SYSCONFIG" "$@"; }
# A script whose program needs one skips (77) where it cannot be given.
need_system_config() {
    local status=0
    timeout 10 "$SYSCONFIG" - true || status=$?
    [ "$status" -eq 0 ] || { echo "SKIP: no system configuration can be given here"; exit 77; }
}
export -f with_system_config

WORK=${WORK:-$(mktemp -d)}
HARNESS_PID=$$
HARNESS_STARTING=
export WORK HARNESS_PID HARNESS_STARTING X_SERVER=
touch "$WORK/pids"
PASSED=0
FAILED=0

# --- Calls that return ------------------------------------------------------

# Records that something did not answer. While starting, the starter reads
# it and tries again; otherwise the script ends here, failed: the call may
# be deep in a pipe or a subshell, so the script's own shell is told, and
# says it.
not_answering() { # message
    echo "$1" >>"$WORK/not-answering"
    [ -n "$HARNESS_STARTING" ] && return 0
    kill -TERM "$HARNESS_PID" 2>/dev/null
    exit 124
}

bounded() { # seconds, what is to answer, command...
    local seconds=$1 what=$2 status=0
    shift 2
    timeout -k 2 "$seconds" "$@" || status=$?
    if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
        not_answering "$what did not answer within $seconds s ($1)"
    fi
    return "$status"
}

# The X and D-Bus clients the scripts use, each under its limit, also from
# the `bash -c` commands that checks run.
xprop() { bounded "$LIMIT_X_CALL" "${X_SERVER:-the X server} on ${DISPLAY:-?}" xprop "$@"; }
xwininfo() { bounded "$LIMIT_X_CALL" "${X_SERVER:-the X server} on ${DISPLAY:-?}" xwininfo "$@"; }
xdotool() { bounded "$LIMIT_X_CALL" "${X_SERVER:-the X server} on ${DISPLAY:-?}" xdotool "$@"; }
xdpyinfo() { bounded "$LIMIT_X_CALL" "${X_SERVER:-the X server} on ${DISPLAY:-?}" xdpyinfo "$@"; }
xwd() { bounded "$LIMIT_X_CALL" "${X_SERVER:-the X server} on ${DISPLAY:-?}" xwd "$@"; }
import() { bounded "$LIMIT_X_CALL" "${X_SERVER:-the X server} on ${DISPLAY:-?}" import "$@"; }
dbus-send() { bounded "$LIMIT_BUS_CALL" "D-Bus" dbus-send "$@"; }
export -f not_answering bounded xprop xwininfo xdotool xdpyinfo xwd import dbus-send

wait_until() { # seconds, then a command; polls every 50 ms
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        # Within a start: what did not answer will not answer on the next poll either.
        [ -n "$HARNESS_STARTING" ] && [ -s "$WORK/not-answering" ] && return 2
        [ "$SECONDS" -ge "$deadline" ] && return 1
        sleep 0.05
    done
}

# --- Processes --------------------------------------------------------------

# Remembers processes to end at the end (or when their start is retried);
# a file, so that processes started in a subshell count too.
started() { # pid...
    local pid
    for pid; do
        echo "$pid" >>"$WORK/pids"
    done
}

# Starts a command in the background, its output to a log file, and
# remembers it; with HARNESS_DETACH set, in a session of its own, so that it
# outlives the script (tests/wine/session.sh).
spawn() { # log file, command...
    local log=$1
    shift
    if [ -n "${HARNESS_DETACH:-}" ]; then
        setsid "$@" </dev/null >"$log" 2>&1 &
    else
        "$@" </dev/null >"$log" 2>&1 &
    fi
    SPAWNED=$!
    started "$SPAWNED"
}

descendants() { # pid
    local child
    for child in $(ps -o pid= --ppid "$1" 2>/dev/null); do
        descendants "$child"
        echo "$child"
    done
}
# Gone, or a zombie that only its parent can still reap.
ended() { [ ! -e "/proc/$1" ] || grep -q '^[0-9]* (.*) Z' "/proc/$1/stat" 2>/dev/null; }

# Ends the processes remembered from line FIRST of the list on (1: all) and
# all that they started: asked first, killed after LIMIT_STOP seconds.
STOPPED=()
stop_from() { # first line
    local pid all=() deadline
    for pid in $(tail -n +"$1" "$WORK/pids"); do
        ended "$pid" && continue
        all+=($(descendants "$pid") "$pid")
    done
    for pid in "${all[@]}"; do
        kill -TERM "$pid" 2>/dev/null || true
        kill -CONT "$pid" 2>/dev/null || true # a stopped process takes its TERM only when it runs
    done
    deadline=$((SECONDS + LIMIT_STOP))
    for pid in "${all[@]}"; do
        until ended "$pid" || [ "$SECONDS" -ge "$deadline" ]; do
            sleep 0.05
        done
        ended "$pid" || kill -KILL "$pid" 2>/dev/null || true
    done
    for pid in "${all[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    STOPPED+=("${all[@]}")
    local kept
    kept=$(head -n $(($1 - 1)) "$WORK/pids")
    printf '%s' "${kept:+$kept$'\n'}" >"$WORK/pids"
}
stop_all() { stop_from 1; }
# The processes stop_all ended that are still there.
left_running() {
    local pid
    for pid in "${STOPPED[@]}"; do
        ended "$pid" || echo "$pid"
    done
}

# Starts a server with a function that starts it and returns once it
# answers; if it does not, what the attempt started is ended and it is
# started once more (a hang at start-up is mostly a race). A second failure
# fails the script with the line that says what did not answer. The attempt
# runs as an if's condition, so scripts with set -e may use it too.
start_twice() { # what, function, arguments...
    local what=$1 attempt first why= outer=$HARNESS_STARTING
    shift
    for attempt in 1 2; do
        first=$(($(wc -l <"$WORK/pids") + 1))
        rm -f "$WORK/not-answering"
        HARNESS_STARTING=1
        if "$@"; then
            HARNESS_STARTING=$outer
            rm -f "$WORK/not-answering"
            return 0
        fi
        HARNESS_STARTING=$outer
        why=$(tail -n 1 "$WORK/not-answering" 2>/dev/null)
        [ -n "$why" ] || why="$what did not start"
        stop_from "$first"
        [ "$attempt" = 1 ] && echo "$why; starting it once more"
    done
    # Within another start, that start fails; otherwise the script.
    if [ -n "$outer" ]; then
        echo "$why" >>"$WORK/not-answering"
        return 1
    fi
    echo "FAIL: $why"
    exit 1
}

# What runs when the script ends, however it ends: functions named by
# at_exit, the last named first, then the ending of every process.
HARNESS_AT_EXIT=()
at_exit() { HARNESS_AT_EXIT+=("$1"); }
harness_exit() {
    local status=$? i
    set +e
    trap - EXIT TERM INT
    # HARNESS_KEEP: what was started lives on (tests/wine/session.sh).
    [ -n "${HARNESS_KEEP:-}" ] && exit "$status"
    HARNESS_STARTING=1 # a call that hangs now is only recorded
    for ((i = ${#HARNESS_AT_EXIT[@]} - 1; i >= 0; i--)); do
        "${HARNESS_AT_EXIT[i]}"
    done
    stop_all
    rm -rf "$WORK"
    exit "$status"
}
harness_terminated() {
    if [ -s "$WORK/not-answering" ]; then
        echo "FAIL: $(tail -n 1 "$WORK/not-answering")"
        exit 1
    fi
    exit 143
}
trap harness_exit EXIT
trap harness_terminated TERM
trap 'exit 130' INT

# --- A tally of checks ------------------------------------------------------

check() { # description, then a command that must succeed
    local what=$1
    shift
    if "$@"; then
        PASSED=$((PASSED + 1))
        echo "PASS: $what"
    else
        FAILED=$((FAILED + 1))
        echo "FAIL: $what"
        return 1
    fi
}

finish() {
    echo "$PASSED passed, $FAILED failed"
    [ "$FAILED" -eq 0 ]
}
