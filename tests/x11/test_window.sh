# The program's windows as the window system sees them: no frame, the work
# area filled and followed, one task bar entry with title and icon, keys,
# and the two ways to end the program. The third argument names the window
# manager: openbox (the default), xfwm4 or metacity.
source "$(dirname "$0")/lib.sh"
start_display "${3:-openbox}"
echo "window manager: $WM"

# Nothing around the client, whether or not the window manager reports
# frame extents (metacity does not for an undecorated window).
no_frame() {
    [ "$(geometry "$(outer_window "$1")")" = "$(geometry "$1")" ] || return 1
    local extents
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS)
    grep -q '= 0, 0, 0, 0' <<<"$extents" || grep -q 'not found' <<<"$extents"
}

start_program "$APP"
main=$(main_window)
check "only the selection window is on screen" test_window_gone
check "no frame" no_frame "$main"
check "fills the work area" [ "$(geometry "$main")" = "$(workarea)" ]
check "one task bar entry" [ "$(taskbar_entries)" = 1 ]
check "task bar title" bash -c "xprop -id $main _NET_WM_NAME | grep -qF '\"Тамвирон. Версия 2 NEW!\"'"
check "a 32x32 icon" bash -c "xprop -id $main _NET_WM_ICON | grep -q 'Icon (32 x 32)'"
# The forms draw without OpenGL: no driver (Mesa's with LLVM) loaded for it.
check "no OpenGL driver loaded" bash -c "! grep -q -E '/dri/|libLLVM' /proc/$PROGRAM_PID/maps"

# A panel comes up: the work area shrinks, and the window follows.
start_panel
check "follows a changed work area" wait_until 5 geometry_is "$main" "0 40 1280 760"

# Tab twice and Enter: the third lab button opens the test window.
wait_until 5 is_active "$main"
key Tab Tab Return
check "keyboard opens the test window" wait_until 5 test_window_shown
form3=$(test_window)
check "test window has no frame" no_frame "$form3"
check "test window fills the work area too" [ "$(geometry "$form3")" = "0 40 1280 760" ]
check "still one task bar entry while testing" [ "$(taskbar_entries)" = 1 ]
check "test window stays above" bash -c "xprop -id $form3 _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE"
check "test window is stacked over the selection window" stacked_over "$form3" "$main"
check "test window is transient for the selection window" \
    bash -c "xprop -id $form3 WM_TRANSIENT_FOR | grep -q $(printf '0x%x' "$main")"

# The panel goes while testing: both windows take the whole screen again.
stop_panel
check "test window follows the work area back" wait_until 5 geometry_is "$form3" "0 0 1280 800"
check "and so does the selection window beneath it" wait_until 5 geometry_is "$main" "0 0 1280 800"
check "test window still stacked over the selection window" stacked_over "$form3" "$main"

# The mouse-only exit, 528,512 265x33 on the window.
xdotool mousemove 660 528 click 1
check "the exit hides the test window" wait_until 5 test_window_gone

# The focus is back on the third lab button: Up three times wraps round
# to "Выход", and Enter on it ends the program.
wait_until 5 is_active "$main"
key Up Up Up Return
program_exit_code
check "\"Выход\" ends the program with code 0" [ $? -eq 0 ]

# A close request to the test window hides it; to the main window, ends the program.
start_program "$APP"
key Return
check "Enter on the first lab button" wait_until 5 test_window_shown
wait_until 5 is_active "$(test_window)"
key alt+F4
check "close request hides the test window" wait_until 5 test_window_gone
check "and the program goes on" kill -0 "$PROGRAM_PID"
wait_until 5 is_active "$(main_window)"
key alt+F4
program_exit_code
check "close request to the main window ends the program with code 0" [ $? -eq 0 ]

finish
