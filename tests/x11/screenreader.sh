# Orca, the screen reader, for the real-window tests (sourced after lib.sh):
# a session bus, the accessibility bus and Orca of the test's own, speech
# and braille off, every utterance logged; and waits for what it says.
SPEECH=$WORK/speech.log

# A session bus, the accessibility bus and Orca, all of this test's own, with
# a home of its own so that no settings of the user's come in.
start_screen_reader() {
    # Orca runs once a user.
    if pgrep -u "$(id -u)" -x orca >/dev/null; then
        echo "SKIP: another Orca of this user is running; this test needs its own"
        exit 77
    fi
    export HOME=$WORK/home
    export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache
    mkdir -p "$HOME" "$WORK/python"
    start_accessibility

    # Orca writes its debug file in blocks; its speech log, hooked here, line by line.
    cat >"$WORK/python/usercustomize.py" <<'PYTHON'
import logging, os
handler = logging.FileHandler(os.environ["TAMVIRON_SPEECH_LOG"], encoding="utf-8")
handler.setFormatter(logging.Formatter("%(message)s"))
logging.getLogger("speech").addHandler(handler)
PYTHON
    start_twice "Orca" orca_attempt
}
orca_attempt() {
    spawn "$WORK/orca.log" env LC_ALL=C.UTF-8 LANGUAGE= PYTHONPATH="$WORK/python" TAMVIRON_SPEECH_LOG="$SPEECH" \
        orca --disable=speech,braille --user-prefs="$WORK/orca" --debug-file="$WORK/orca-debug.log"
    # Ready once it listens on the accessibility bus.
    wait_until "$LIMIT_SCREEN_READER_START" orca_listens || {
        not_answering "Orca did not listen on the accessibility bus within $LIMIT_SCREEN_READER_START s"
        cat "$WORK/orca.log"
        return 1
    }
}

orca_listens() {
    local events
    events=$(dbus-send --bus="$(a11y_bus)" --print-reply --dest=org.a11y.atspi.Registry \
        /org/a11y/atspi/registry org.a11y.atspi.Registry.GetRegisteredEvents 2>/dev/null)
    grep -q '"Window:Activate:"' <<<"$events" && grep -q '"Object:StateChanged:Focused"' <<<"$events" \
        && grep -q '"Object:StateChanged:Showing"' <<<"$events"
}

# What Orca has said so far, one utterance a line.
utterances() {
    sed -n "s/^SPEECH OUTPUT: '\(.*\)'\( voice=[a-z_-]*\)\{0,1\}$/\1/p" "$SPEECH" 2>/dev/null
}
HEARD=0 # utterances already matched: each one heard must come after them

# Waits for Orca to say TEXT (an "exact" line, to which a pause may add a
# full stop, or a "like" regular expression) after what it said before.
hear_as() { # exact|like, text
    local deadline=$((SECONDS + 60)) at
    while :; do
        at=$(utterances | WANT=$2 HOW=$1 awk -v from="$HEARD" 'NR > from && (ENVIRON["HOW"] == "like" \
            ? $0 ~ ENVIRON["WANT"] : ($0 == ENVIRON["WANT"] || $0 == ENVIRON["WANT"] ".")) {print NR; exit}')
        if [ -n "$at" ]; then
            HEARD=$at
            return 0
        fi
        if [ "$SECONDS" -ge "$deadline" ]; then
            echo "  Orca did not say \"$2\" after utterance $HEARD"
            return 1
        fi
        sleep 0.2
    done
}
hear() { hear_as exact "$1"; }
hear_like() { hear_as like "$1"; }
hear_next() { # text, with nothing said in between
    local before=$HEARD
    hear "$1" && [ "$HEARD" -eq $((before + 1)) ]
}

# Each step needs the one before: the first failure ends the test.
expect() {
    local failed=$FAILED
    check "$@"
    [ "$FAILED" -eq "$failed" ] && return 0
    echo "What Orca said:"
    utterances | sed 's/^/    /'
    finish
    exit 1
}

utterances_after() { utterances | tail -n +$(($1 + 1)); }
never_said_after() { # text, utterances before
    ! utterances_after "$2" | grep -qxF -e "$1" -e "$1."
}
never_said_a_number() { ! utterances | grep -Eq '^[0-9]+\.?$'; }

