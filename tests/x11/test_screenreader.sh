# A whole test taken by keyboard with Orca, the screen reader, listening:
# the work's title, every question as it appears, the focused answer after
# it and after every move, the grade with the counts, and never the seconds.
# Orca runs with speech off and logs what it would say, one
# "SPEECH OUTPUT: '...'" line an utterance.
source "$(dirname "$0")/lib.sh"
BANK_EXPORT=${3:?path to bank-export}

SPEECH=$WORK/speech.log
ORCA_PID=
ATSPI_PID=
BUS_PID=

# A session bus, the accessibility bus and Orca, all of this test's own, with
# a home of its own so that no settings of the user's come in.
start_screen_reader() {
    # Orca runs once a user.
    if pgrep -u "$(id -u)" -x orca >/dev/null; then
        echo "SKIP: another Orca of this user is running; this test needs its own"
        exit 77
    fi
    export HOME=$WORK/home XDG_RUNTIME_DIR=$WORK/run
    export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache
    mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$WORK/python"
    chmod 700 "$XDG_RUNTIME_DIR"

    dbus-daemon --session --nofork --print-address=3 3>"$WORK/bus" 2>"$WORK/dbus.log" &
    BUS_PID=$!
    wait_until 20 test -s "$WORK/bus" || { echo "no session bus"; exit 1; }
    DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$WORK/bus")
    export DBUS_SESSION_BUS_ADDRESS

    /usr/libexec/at-spi-bus-launcher --launch-immediately >"$WORK/atspi.log" 2>&1 &
    ATSPI_PID=$!
    wait_until 20 a11y_bus >/dev/null || { echo "no accessibility bus"; cat "$WORK/atspi.log"; exit 1; }

    # Orca writes its debug file in blocks; its speech log, hooked here, line by line.
    cat >"$WORK/python/usercustomize.py" <<'EOF'
import logging, os
handler = logging.FileHandler(os.environ["TAMVIRON_SPEECH_LOG"], encoding="utf-8")
handler.setFormatter(logging.Formatter("%(message)s"))
logging.getLogger("speech").addHandler(handler)
EOF
    LC_ALL=C.UTF-8 LANGUAGE= PYTHONPATH=$WORK/python TAMVIRON_SPEECH_LOG=$SPEECH \
        orca --disable=speech,braille --user-prefs="$WORK/orca" --debug-file="$WORK/orca-debug.log" \
        >"$WORK/orca.log" 2>&1 &
    ORCA_PID=$!
    # Ready once it listens on the accessibility bus.
    wait_until 60 orca_listens || { echo "Orca did not start"; cat "$WORK/orca.log"; exit 1; }
}

a11y_bus() {
    dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
        2>/dev/null | grep -o 'unix:[^ ]*'
}

orca_listens() {
    local events
    events=$(dbus-send --bus="$(a11y_bus)" --print-reply --dest=org.a11y.atspi.Registry \
        /org/a11y/atspi/registry org.a11y.atspi.Registry.GetRegisteredEvents 2>/dev/null)
    grep -q '"Window:Activate:"' <<<"$events" && grep -q '"Object:StateChanged:Focused"' <<<"$events" \
        && grep -q '"Object:StateChanged:Showing"' <<<"$events"
}

# Ends a process started here by its id: SIGTERM, then SIGKILL if it is
# still there after a few seconds (Orca may not answer SIGTERM while busy).
gone() { ! kill -0 "$1" 2>/dev/null; }
end_process() {
    local pid=$1
    [ -n "$pid" ] || return 0
    kill "$pid" 2>/dev/null
    wait_until 5 gone "$pid" || kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
}

# Processes the buses started on demand (the registry, dconf) end with their
# bus; those still there a while after it get ended by their ids.
bus_clients() { # bus address
    local name
    for name in $(dbus-send --bus="$1" --print-reply --dest=org.freedesktop.DBus / \
        org.freedesktop.DBus.ListNames 2>/dev/null | grep -o '":[0-9.]*"' | tr -d '"'); do
        dbus-send --bus="$1" --print-reply=literal --dest=org.freedesktop.DBus / \
            org.freedesktop.DBus.GetConnectionUnixProcessID "string:$name" 2>/dev/null | awk '{print $2}'
    done
}

stop_screen_reader() {
    local started=() pid a11y
    if [ -n "$BUS_PID" ]; then
        a11y=$(a11y_bus)
        started=($( (bus_clients "$DBUS_SESSION_BUS_ADDRESS"; [ -n "$a11y" ] && bus_clients "$a11y") | sort -u))
        [ -n "$ATSPI_PID" ] && started+=($(pgrep -P "$ATSPI_PID"))
    fi
    end_process "$ORCA_PID"
    end_process "$ATSPI_PID"
    end_process "$BUS_PID"
    for pid in "${started[@]}"; do
        [ "$pid" = "$$" ] || [ "$pid" = "${PROGRAM_PID:-}" ] && continue
        wait_until 5 gone "$pid" || kill "$pid" 2>/dev/null
    done
}
trap 'stop_screen_reader; cleanup' EXIT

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

# The question texts and answers as Orca is to say them: the bank's texts with
# each Latin letter that looks like a Cyrillic one, inside a word that has
# Cyrillic letters, in Cyrillic ("Hа" with a Latin H is read as "На").
"$BANK_EXPORT" >"$WORK/bank.json"
bank() { # lab, question number [, answer field]
    python3 - "$WORK/bank.json" "$@" <<'EOF'
import json, re, sys
LOOK_ALIKES = str.maketrans("ABCEHKMOPTXYaceopxy", "АВСЕНКМОРТХУасеорху")
def spoken(text):
    def word(match):
        w = match.group(0)
        cyrillic = any("\u0400" <= c <= "\u04ff" for c in w)
        numbered = re.fullmatch("[IVX]+[абвг]", w)  # a class such as IIа
        return w.translate(LOOK_ALIKES) if cyrillic and not numbered else w
    return re.sub(r"[^\W\d_]+", word, text)
path, lab, number = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
block = next(b for b in json.load(open(path, encoding="utf-8"))["blocks"] if b["lab"] == lab)
if number == 0:
    print(spoken(block["title"]))
else:
    question = block["questions"][number - 1]
    print(spoken(question["text"] if len(sys.argv) == 4 else question["answers"][int(sys.argv[4])]))
EOF
}

button_number() { echo "${1##*Button}"; }

# What Orca says for a button of the test window: the answers lie rotated
# over the four buttons, the right one on the button the probe names.
EXIT_CAPTION="Выход из лабораторной работы"
button_speech() { # button number
    local lab right_on
    if [ "$1" -eq 5 ]; then
        echo "$EXIT_CAPTION push button"
        return
    fi
    right_on=$(button_number "$(field righton)")
    echo "$(bank "$(field lab)" "$(field question)" $((($1 - right_on + 4) % 4))) push button"
}

# Moves the focus to answer $1 with Down, in a chain of $2 controls, and
# hears each control it passes.
focus_answer() {
    local at presses i
    at=$(button_number "$(field focus)")
    presses=$((($1 - at + $2) % $2))
    for ((i = 0; i < presses; i++)); do
        key Down
        at=$((at % $2 + 1))
        wait_state "focus=Form3.Button$at " 30 || return 1
        hear "$(button_speech "$at")" || return 1
    done
}

start_display
start_screen_reader
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
start_program "$PROBE"

expect "Orca reads the selection window" hear "Выбор номера лабораторной работы."

# Work 9 is the fifth lab button.
key Down Down Down Down
expect "and each lab button the arrows reach" hear_like 'ЛР N09 push button\.?$'
key Return
expect "Enter opens work 9" wait_state "form3=shown lab=9 ordinal=1 " 30
entered=$HEARD
expect "the window is read by the work's title" hear "$(bank 9 0)"

# RRWRRR: five right answers, by Enter, one by Space.
pattern=RRWRRR
for k in 1 2 3 4 5 6; do
    wait_state "ordinal=$k " 30
    wait_state "focus=Form3.Button" 30
    question=$(field question)
    expect "question $k is read" hear "$(bank 9 "$question")"
    expect "then the focused answer" hear "$(button_speech "$(button_number "$(field focus)")")"
    target=$(button_number "$(field righton)")
    [ "${pattern:k-1:1}" = W ] && target=$((target % 4 + 1))
    chain=4
    [ "$k" -eq 6 ] && chain=5
    expect "each answer is read as the arrows reach it" focus_answer "$target" "$chain"
    if [ "$k" -eq 3 ]; then key space; else key Return; fi
    expect "answer $k counted" wait_state "ordinal=$((k + 1)) " 30
done
expect "the grade is read with the counts" \
    hear "Оценка: Хорошо. Правильных ответов: 5. Не правильных ответов: 1"
caption="Исследование электробезопасности...$(printf '%30s' '')ЛР N01"
expect "the window's fixed caption was never read" never_said_after "$caption" "$entered"
expect "nor the seconds" never_said_a_number

# Work 9 asks all six of its slots, so slots 2 and 6, whose text begins with
# a Latin H, came up: Orca was given them in Cyrillic letters, and a Russian
# voice reads them without switching to English.
LATIN_H="Hа какие классы подразделяются вредные вещества?"
CYRILLIC_H="На какие классы подразделяются вредные вещества?"
said_twice() { [ "$(utterances_after "$entered" | grep -cxF -e "$1" -e "$1.")" -ge 2 ]; }
expect "the question with the Latin H was read twice, in Cyrillic" said_twice "$CYRILLIC_H"
expect "and never with the Latin letter" never_said_after "$LATIN_H" "$entered"
read_in_russian() { # text; espeak-ng, Orca's voice, marks a switch of language as (en)
    local phonemes
    phonemes=$(espeak-ng -v ru -q -x "$1")
    echo "  espeak-ng -v ru: $phonemes"
    ! grep -q '(en)' <<<"$phonemes"
}
expect "espeak-ng reads it in Russian throughout" read_in_russian "$CYRILLIC_H"
expect "where the stored text would switch to English" eval '! read_in_russian "$LATIN_H"'

not_focused() { ! state_has "focus=$1 "; }
for i in 1 2 3 4 5; do
    state_has "focus=Form3.Button5 " && break
    before=$(field focus)
    key Tab
    wait_until 10 not_focused "$before"
done
expect "Tab reaches the exit, and Orca reads it" hear "$EXIT_CAPTION push button"
key Return
expect "the exit returns to the selection window" wait_state "form3=hidden " 30
expect "which Orca reads again" hear "Выбор номера лабораторной работы."

# A second test, on work 7 (Up once), left alone until its first question
# times out: the next question is read, and nothing in the 45 s before it.
key Up
expect "Up reaches work 7" hear_like 'ЛР N07 push button\.?$'
key Return
# Known fault, not this test's subject: when the exit's Enter is released after
# the test window has gone, the release reaches no window of ours and the next
# Enter counts as held. A student then presses again; so does this test.
wait_state "form3=shown lab=7 " 5 || key Return
expect "Enter opens work 7" wait_state "form3=shown lab=7 ordinal=1 " 30
expect "its title is read" hear "$(bank 7 0)"
wait_state "focus=Form3.Button" 30
expect "its first question" hear "$(bank 7 "$(field question)")"
expect "then the focused answer" hear "$(button_speech "$(button_number "$(field focus)")")"
expect "the first question times out" wait_state "ordinal=2 " 70
expect "the next question is read, and nothing before it" hear_next "$(bank 7 "$(field question)")"
expect "then the focused answer" hear "$(button_speech "$(button_number "$(field focus)")")"

echo "What Orca said:"
utterances | sed 's/^/    /'
finish
