# A whole test with the keyboard alone, in a real window: arrows and Enter
# to choose a work and to answer, Tab to the exit at the sixth question, and
# a held key that must press only once.
source "$(dirname "$0")/lib.sh"
start_display
start_program "$PROBE"

check "the first lab button has the focus" wait_state "focus=Form2.Button1 "

# Work 9 is the fifth button: Down four times, then Enter.
key Down Down Down Down
check "Down moves along the lab buttons" wait_state "focus=Form2.Button5 "
key Return
check "Enter chooses work 9" wait_state "form3=shown lab=9 ordinal=1 "
check "the first answer has the focus" wait_state "focus=Form3.Button1 "

button_number() { echo "${1##*Button}"; }

# Moves the focus to answer button $1 with Down, in a chain of $2 controls.
focus_answer() {
    local from to presses
    from=$(button_number "$(field focus)")
    to=$1
    presses=$(( (to - from + $2) % $2 ))
    for ((i = 0; i < presses; i++)); do
        key Down
    done
    wait_state "focus=Form3.Button$to "
}

pattern=RWRRWR
right=0
wrong=0
for k in 1 2 3 4 5 6; do
    ordinal=$(field ordinal)
    target=$(button_number "$(field righton)")
    if [ "${pattern:k-1:1}" = W ]; then
        target=$((target % 4 + 1))
        wrong=$((wrong + 1))
    else
        right=$((right + 1))
    fi
    chain=4
    [ "$k" -eq 6 ] && chain=5
    if [ "$k" -eq 3 ]; then
        focus_answer 4 4
        key Down
        check "before the sixth question Down wraps from Button4 to Button1" wait_state "focus=Form3.Button1 "
    fi
    if [ "$k" -eq 6 ]; then
        check "the keyboard exit appears with the sixth question" wait_state "exit=Button5 "
        focus_answer 4 5
        key Tab
        check "Tab from Button4 reaches the exit at the sixth question" wait_state "focus=Form3.Button5 "
        key Down
        check "and Down wraps from the exit to Button1" wait_state "focus=Form3.Button1 "
    fi
    focus_answer "$target" "$chain"
    key Return
    check "answer $k counted" wait_state "ordinal=$((ordinal + 1)) right=$right wrong=$wrong "
done
check "the grade for four right" wait_state "grade=Удовлетворительно "

for i in 1 2 3 4 5; do
    state_has "focus=Form3.Button5 " && break
    key Tab
done
check "Tab reaches the exit after the grade" wait_state "focus=Form3.Button5 "
key Return
check "Enter on the exit returns to the selection window" wait_state "form3=hidden "
check "with the focus on the lab button that was pressed" wait_state "focus=Form2.Button5 "

# A held key: the first press acts, the repeats do not. Each check waits for
# the press to arrive, then gives the repeats time to do harm.
hold() {
    xdotool keydown "$1"
    sleep 1.5
    xdotool keyup "$1"
}
settled() { wait_state "$1" && sleep 0.5 && state_has "$1"; }

hold Return
check "a held Enter opens the test and answers nothing" settled "form3=shown lab=9 ordinal=1 right=0 wrong=0 "
wait_state "focus=Form3.Button1 "
hold Return
check "a held Enter answers one question only" settled "ordinal=2 "
hold space
check "a held Space answers one question only" settled "ordinal=3 "

# An Enter let go while no window of ours has the focus: the test window hid
# on the press, and the release went to another program's window (as on a
# busy machine, before the window manager hands the focus back). The next
# Enter must count, not pass for the same key held.
for k in 3 4 5 6; do
    key Return
done
check "the grade after the last answer" wait_state "grade=[^ ]"
for i in 1 2 3 4 5; do
    state_has "focus=Form3.Button5 " && break
    key Tab
done
wait_state "focus=Form3.Button5 "
main=$(main_window)
xmessage -geometry +0+0 "another program" >/dev/null 2>&1 &
started $!
other_window() { xdotool search --limit 1 --class Xmessage 2>/dev/null; }
other=$(wait_until 10 other_window >/dev/null && other_window)
# It took the focus when it appeared: back to the exit.
xdotool windowactivate --sync "$(test_window)"
wait_until 5 is_active "$(test_window)"
wait_state "focus=Form3.Button5 "
xdotool keydown Return
check "Enter held on the exit hides the test window" wait_state "form3=hidden "
wait_until 5 is_active "$main"
xdotool windowactivate --sync "$other"
sleep 0.5
xdotool keyup Return
xdotool windowactivate --sync "$main"
wait_until 5 is_active "$main"
sleep 0.5
key Return
check "an Enter released elsewhere does not hold back the next one" wait_state "form3=shown lab=9 ordinal=1 "

finish
