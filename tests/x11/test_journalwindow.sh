# The journal window in a real window, driven from outside as a teacher
# drives it, on a screen of the size given: a normal window with a frame
# that can be resized, within the work area, the folder read, a search
# typed and Ctrl+E from it, a test opened with Enter and closed with
# Escape, the questions' and the problems' tabs, a group's sheet by the
# configuration's roster with a cell's attempts and the print dialog on
# Ctrl+P, the results' sheet saved through the file dialog. Screenshots of
# the results, a test, the questions, the problems, the group's sheet and a
# cell's attempts are left beside the test (journalwindow-SIZE-*.png) to
# look at.
# Usage: test_journalwindow.sh TAMVIRON-JOURNAL JOURNAL-GENERATE [WIDTHxHEIGHT]
set -- "$1" "-" "$2" "${3:-1366x768}"
source "$(dirname "$0")/lib.sh"
GENERATE=${3:?path to journal-generate}
SIZE=$4
SHOTS=$PWD

XVFB_SCREEN=${SIZE}x24 start_display
mkdir -p "$WORK/home"
export HOME=$WORK/home XDG_CONFIG_HOME=$WORK/home/.config
need_system_config
bounded 120 "journal-generate" "$GENERATE" "$WORK/journal" --records 3000 --seed 5 \
    --swap-key 9.3 --roster "$WORK/roster.csv" >/dev/null
# The dean's roster as the lab's configuration names it.
mkdir -p "$WORK/etc/tamviron"
printf '[journal]\nfolder=%s\nroster=%s\n' "$WORK/journal" "$WORK/roster.csv" \
    >"$WORK/etc/tamviron/tamviron.conf"
printf '{"format": 1, "id": "' >"$WORK/journal/half-written.json"

spawn "$WORK/window.log" "$SYSCONFIG" "$WORK/etc/tamviron/tamviron.conf" "$APP" "$WORK/journal"
PROGRAM_PID=$SPAWNED
check "the window appears" wait_until "$LIMIT_PROGRAM_START" main_window
win=$(main_window)
check "and becomes active" wait_until "$LIMIT_PROGRAM_START" is_active "$win"
check "its title names the folder and the program" \
    bash -c "xprop -id $win _NET_WM_NAME | grep -qF '$WORK/journal — Тамвирон — журнал'"
check "a frame around it, as a normal window" [ "$(outer_window "$win")" != "$win" ]
check "it can be resized" bash -c "! xprop -id $win WM_NORMAL_HINTS | grep -q 'program specified maximum size'"
check "it has a task bar entry" [ "$(taskbar_entries)" = 1 ]
# The frame whole within the work area: the title bar's buttons, the last
# column and the status bar all on the screen.
within_workarea() {
    local x y w h ax ay aw ah
    read -r x y w h < <(geometry "$(outer_window "$win")")
    read -r ax ay aw ah < <(workarea)
    [ "$x" -ge "$ax" ] && [ "$y" -ge "$ay" ] && [ $((x + w)) -le $((ax + aw)) ] \
        && [ $((y + h)) -le $((ay + ah)) ]
}
check "the window with its frame within the work area of $SIZE" wait_until 5 within_workarea
check "maximized, where the size it is laid out for does not fit" \
    bash -c "xprop -id $win _NET_WM_STATE | grep -q _NET_WM_STATE_MAXIMIZED_HORZ"

shot() { [ -n "$1" ] && bounded 30 "import" import -window "$(outer_window "$1")" "$2"; }
dialog_open() { test_window >/dev/null; }
dialog_gone() { ! test_window >/dev/null; }
# The exports are on once the folder is read: Ctrl+E asks where to save.
read_through() {
    key ctrl+e
    wait_until 2 dialog_open || return 1
    key Escape
    wait_until 5 dialog_gone
}
check "the folder is read" wait_until 60 read_through
sleep 1
shot "$win" "$SHOTS/journalwindow-$SIZE-results.png"
check "a screenshot of the results" test -s "$SHOTS/journalwindow-$SIZE-results.png"

# Ctrl+F to the search; the window's keys from there too (a line edit
# takes Ctrl+E for the line's end on X11).
key ctrl+f
xdotool type --delay 30 "lab3-pc0"
sleep 0.5
key ctrl+e
check "Ctrl+E from the search field asks where to save" wait_until 5 dialog_open
key Escape
check "and Escape gives the search back" wait_until 5 dialog_gone
sleep 0.5
# Three Tabs to the table, Down to a row, Enter.
key Tab Tab Tab Down Return
check "Enter on a row opens the test whole" wait_until 10 dialog_open
sleep 0.5
shot "$(test_window)" "$SHOTS/journalwindow-$SIZE-test.png"
key Escape
check "Escape closes it" wait_until 10 dialog_gone

# The questions' tab, its first question beside its figures; the problems'.
key ctrl+Tab
sleep 0.5
shot "$win" "$SHOTS/journalwindow-$SIZE-questions.png"
check "a screenshot of the questions" test -s "$SHOTS/journalwindow-$SIZE-questions.png"
key ctrl+Tab
sleep 0.5
shot "$win" "$SHOTS/journalwindow-$SIZE-problems.png"
check "a screenshot of the problems" test -s "$SHOTS/journalwindow-$SIZE-problems.png"

# The group's sheet: its first group's students from the roster. The focus
# comes to the group; eight Tabs to the table, Right to the first work,
# Enter on the cell lists its attempts.
key ctrl+Tab
sleep 0.5
shot "$win" "$SHOTS/journalwindow-$SIZE-sheet.png"
check "a screenshot of the sheet" test -s "$SHOTS/journalwindow-$SIZE-sheet.png"
key Tab Tab Tab Tab Tab Tab Tab Tab Right Return
check "Enter on a cell of the sheet lists its attempts" wait_until 10 dialog_open
sleep 0.5
shot "$(test_window)" "$SHOTS/journalwindow-$SIZE-attempts.png"
key Escape
check "Escape closes them" wait_until 10 dialog_gone
printing() { xprop -id "$(test_window)" _NET_WM_NAME 2>/dev/null | grep -qF 'Печать ведомости'; }
key ctrl+p
check "Ctrl+P on the sheet opens the print dialog" wait_until 10 printing
sleep 0.5
shot "$(test_window)" "$SHOTS/journalwindow-$SIZE-print.png"
key Escape
check "and Escape closes it" wait_until 10 dialog_gone
key ctrl+Tab

# The sheet through the file dialog: Ctrl+P, a name, Enter.
key ctrl+p
check "Ctrl+P asks where to save the sheet" wait_until 10 dialog_open
sleep 0.5
key ctrl+a
xdotool type --delay 20 "$WORK/sheet.pdf"
sleep 0.5
key Return
# The first Enter may take the completion the name field offers.
wait_until 2 dialog_gone || key Return
check "the sheet is saved" wait_until 30 test -s "$WORK/sheet.pdf"
check "of the tests chosen" \
    bash -c "pdftotext '$WORK/sheet.pdf' - | grep -q 'поиск «lab3-pc0»'"

key ctrl+q
check "Ctrl+Q ends it" wait_until 10 bash -c "! kill -0 $PROGRAM_PID 2>/dev/null"
check "no settings written unless a folder is chosen" [ ! -e "$XDG_CONFIG_HOME/tamviron" ]
finish
