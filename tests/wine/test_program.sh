# tamviron.exe under Wine as a student meets it: one frameless window over
# the work area with the title on the task bar, a lab click that opens that
# work's test above it, six answers and a grade, and both ways out.
source "$(dirname "$0")/lib.sh"
start_display
# Wine reads the work area when its session starts: the panel comes first,
# as on a desktop.
start_panel
start_wine "$WORK/prefix"
echo "Wine ${WINEARCH:-win64}, Windows $(wine_windows_version)"

no_frame() { [ "$(geometry "$(outer_window "$1")")" = "$(geometry "$1")" ]; }
click_at() { # a point of the work area, in the forms' own pixels
    local area
    read -r -a area <<<"$(workarea)"
    xdotool mousemove $((area[0] + $1)) $((area[1] + $2)) click 1
}

start_program "$APP"
main=$(main_window)
check "only the selection window is on screen" test_window_gone
check "no frame" no_frame "$main"
check "fills the work area below the panel" [ "$(geometry "$main")" = "$(workarea)" ]
check "one task bar entry" [ "$(taskbar_entries)" = 1 ]
check "task bar title" bash -c "xprop -id $main _NET_WM_NAME | grep -qF '\"Тамвирон. Версия 2 NEW!\"'"
check "an icon" bash -c "xprop -id $main _NET_WM_ICON | grep -q 'Icon ('"
xwd -root -silent | convert xwd:- "$WORK/selection.png" 2>/dev/null \
    && cp "$WORK/selection.png" "${TAMVIRON_SCREENSHOT_DIR:-$WORK}/wine-selection.png" 2>/dev/null

# Work 11 is the seventh lab button: 8,200 785x25 on the window.
click_at 400 212
check "a lab click opens the test window" wait_until 10 test_window_shown
form3=$(test_window)
check "test window has no frame" no_frame "$form3"
check "test window fills the work area" [ "$(geometry "$form3")" = "$(workarea)" ]
check "still one task bar entry while testing" [ "$(taskbar_entries)" = 1 ]
check "test window stays above" bash -c "xprop -id $form3 _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE"
check "test window is stacked over the selection window" stacked_over "$form3" "$main"

# The mouse-only exit, 528,512 265x33 on the window.
click_at 660 528
check "the exit hides the test window" wait_until 5 test_window_gone
check "and the program goes on" kill -0 "$PROGRAM_PID"

# The focus is back on the seventh lab button, which was clicked: Up seven
# times wraps round to "Выход" (352,496), and Enter on it ends the program.
wait_until 5 is_active "$main"
key Up Up Up Up Up Up Up Return
program_exit_code
check "\"Выход\" ends the program with code 0" [ $? -eq 0 ]

# Alt+F4 on the test window hides it; on the main window it ends the program.
start_program "$APP"
key Return
check "Enter on the first lab button" wait_until 10 test_window_shown
wait_until 5 is_active "$(test_window)"
key alt+F4
check "close request hides the test window" wait_until 5 test_window_gone
wait_until 5 is_active "$(main_window)"
key alt+F4
program_exit_code
check "close request to the main window ends the program with code 0" [ $? -eq 0 ]

# The probe is the same program with a window onto its state: a whole test
# of work 11 by the mouse gives its grade.
start_program "$PROBE"
click_at 400 212
check "the probe's lab click chooses work 11" wait_state "form3=shown lab=11 ordinal=1 " 10
for k in 1 2 3 4 5 6; do
    wait_state "focus=Form3.Button"
    key Return
    wait_state "ordinal=$((k + 1)) "
done
check "six answers give a grade" wait_state "ordinal=7 .* grade=[^-]"
check "the keyboard's exit is there" wait_state "exit=Button5 "
for i in 1 2 3 4 5; do
    state_has "focus=Form3.Button5 " && break
    key Tab
done
key Return
check "and hides the test window" wait_state "form3=hidden "

finish
