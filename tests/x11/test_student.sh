# The journal's question before a test, in a real window, by keyboard: a
# small window above the selection window, no task bar entry of its own,
# the focus in the name field; Enter with nothing refused with a line; Escape
# back to the lab button; a name and Enter start the test; empty again on
# the next; a held Enter on a lab button opens it once and confirms nothing.
source "$(dirname "$0")/lib.sh"
start_display
mkdir -p "$WORK/etc/tamviron" "$WORK/journal" "$WORK/home"
printf '[journal]\nfolder=%s\n' "$WORK/journal" >"$WORK/etc/tamviron/tamviron.conf"
export HOME=$WORK/home XDG_DATA_HOME=$WORK/home/.local/share
SYSTEM_CONFIG=$WORK/etc/tamviron/tamviron.conf
need_system_config
start_program "$PROBE"

student_window() {
    local w
    for w in $(clients); do
        [ "$(geometry "$w" | cut -d' ' -f3)" = 520 ] && is_viewable "$w" && { echo "$w"; return 0; }
    done
    return 1
}

check "the first lab button has the focus" wait_state "focus=Form2.Button1 "
key Down Return
check "Enter on a lab button asks the name first" wait_state "student=shown "
check "no test yet" state_has "form3=hidden "
check "the focus in the name field" wait_state "focus=StudentForm.Edit1 "
form=$(student_window)
check "a window of 520 by 157 in the middle of the screen" geometry_is "$form" "380 321 520 157"
check "transient for the selection window" \
    bash -c "xprop -id $form WM_TRANSIENT_FOR | grep -q $(printf '0x%x' "$(main_window)")"
check "still one task bar entry" [ "$(taskbar_entries)" = 1 ]
check "and it is the active window" wait_until 5 is_active "$form"

key Return
check "Enter with no name is refused: the form stays" wait_state "student=shown .*" 2
sleep 0.3
check "with the focus in the field" state_has "focus=StudentForm.Edit1 "
key Escape
check "Escape goes back with no test" wait_state "form3=hidden .*student=- "
check "to the lab button that was pressed" wait_state "focus=Form2.Button2 "

key Return
check "asked again" wait_state "student=shown "
xdotool type --delay 30 "Petrov Petr, IB-22"
key Tab Tab
check "Tab goes round the field, OK and Отмена" wait_state "focus=StudentForm.Button2 "
key Tab
check "back to the field" wait_state "focus=StudentForm.Edit1 "
key Return
check "a name and Enter start the test" wait_state "form3=shown lab=2 ordinal=1 .*student=- "

# Out of the test by its exit, and again: the field is empty.
for i in 1 2 3 4 5; do
    state_has "focus=Form3.Button5 " && break
    key Tab
done
xdotool mousemove 660 528 click 1
check "the test window's exit" wait_state "form3=hidden "
hold() {
    xdotool keydown "$1"
    sleep 1.5
    xdotool keyup "$1"
}
wait_until 5 is_active "$(main_window)"
hold Return
check "a held Enter opens the form once" wait_state "student=shown "
sleep 0.5
check "and confirms nothing" state_has "form3=hidden "
key Escape
check "Escape again" wait_state "student=- "

finish
