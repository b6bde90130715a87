# A whole test taken by keyboard with Orca, the screen reader, listening:
# the work's title, every question as it appears, the focused answer after
# it and after every move, the grade with the counts, and never the seconds.
# Orca runs with speech off and logs what it would say, one
# "SPEECH OUTPUT: '...'" line an utterance.
source "$(dirname "$0")/lib.sh"
BANK_EXPORT=${3:?path to bank-export}

source "$(dirname "$0")/screenreader.sh"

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
# Orca says the window's name on its activation, or, where the focus event
# reaches it first, only the focused work: either tells the student where
# they are.
expect "which Orca reads again, or the work that has the focus there" \
    hear_like '^Выбор номера лабораторной работы\.?$|ЛР N09 push button\.?$'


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
