# A test with the mouse in a real window, and a run left midway.
source "$(dirname "$0")/lib.sh"
start_display
start_program "$PROBE"

# Lab buttons: left 8, width 785, top 56 + 24 per row, 25 high.
click_lab_row() { xdotool mousemove 400 $((56 + 24 * $1 + 12)) click 1; sleep 0.1; }
# Answer buttons: top 144 + 40 per button, 33 high.
click_answer() { xdotool mousemove 400 $((144 + 40 * ($1 - 1) + 16)) click 1; sleep 0.1; }
click_exit() { xdotool mousemove 660 528 click 1; sleep 0.1; }
right_on() { local b; b=$(field righton); echo "${b##*Button}"; }

click_lab_row 17
check "the last lab button opens work 30" wait_state "form3=shown lab=30 ordinal=1 "
for k in 1 2 3 4 5 6; do
    click_answer "$(right_on)"
    check "right answer $k counted" wait_state "ordinal=$((k + 1)) right=$k wrong=0 "
done
check "six right: Отлично" wait_state "grade=Отлично "
click_answer 1
check "a click after the grade changes nothing" wait_state "right=6 wrong=0 seconds=0 grade=Отлично "
click_exit
check "the exit returns to the selection window" wait_state "form3=hidden "

# Leave a run midway with the mouse-only exit, then start another.
click_lab_row 0
check "work 1 opens" wait_state "form3=shown lab=1 ordinal=1 "
wrong=$(( $(right_on) % 4 + 1 ))
click_answer "$wrong"
check "a wrong answer counted" wait_state "ordinal=2 right=0 wrong=1 "
click_exit
check "the speed-button exit leaves midway" wait_state "form3=hidden "
click_lab_row 0
# The timer runs freely, so the seconds may already have moved on.
check "choosing again starts a clean run" wait_state "form3=shown lab=1 ordinal=1 right=0 wrong=0 "
check "with no grade and the mouse-only exit" wait_state "grade=- exit=SpeedButton1 "

finish
