# The journal window of the Windows build under Wine: from the command line
# its CSV of a folder of records; as a window, the folder opened and shown,
# and the CSV saved through Windows' own file dialog, the same bytes.
# Usage: test_journalwindow.sh TAMVIRON-JOURNAL
source "$(dirname "$0")/lib.sh" "$1" "$1"
start_display
start_wine "$WORK/prefix"

folder=$(in_prefix journal)
mkdir -p "$folder"
record() { # id digit, student, day, grade, right
    cat >"$folder/2026-11-0$3T10-04-00+0300_lab3-pc0$1_00000000000$1.json" <<JSON
{"account": "student", "bank": "2026-12-14", "computer": "lab3-pc0$1",
 "ended": "2026-11-0$3T10:04:00+03:00", "ended_by": "grade", "format": 1, "grade": "$4",
 "id": "0000000000000000000000000000000$1", "questions": [], "right": $5,
 "started": "2026-11-0$3T10:00:00+03:00", "student": "$2",
 "title": "Определение концентрации пыли в воздухе рабочей зоны. ЛР N09",
 "version": "2.0.0", "work": 9, "wrong": $((6 - $5))}
JSON
}
record 1 "Иванова Мария, ИБ-21" 2 Хорошо 5
record 2 "Петров Пётр; ИБ-21" 3 Отлично 6
printf '{"format": 1, "id": "' >"$folder/half-written.json"

wine_run "$APP" --csv 'C:\journal' </dev/null >"$WORK/out.csv" 2>"$WORK/csv.err"
check "--csv ends with 0" [ $? -eq 0 ]
check "its file begins with the byte order mark and the head" \
    bash -c "head -c 16 '$WORK/out.csv' | grep -q \$'^\xef\xbb\xbfНачало'"
check "a line a test, CRLF at each end" [ "$(grep -c $'[^\r]\r$' "$WORK/out.csv")" = 3 ]
check "the names with their Cyrillic" grep -q '"Петров Пётр; ИБ-21"' "$WORK/out.csv"
check "the half-written file is named" grep -q 'half-written.json' "$WORK/csv.err"
index=$(in_prefix "users/$(whoami)/AppData/Local/cache/tamviron/journal")
check "the folder's index is kept in %LOCALAPPDATA%" \
    bash -c "ls '$index'/*.index >/dev/null 2>&1"
wine_run "$APP" --csv 'C:\journal' </dev/null >"$WORK/again.csv" 2>/dev/null
check "read again from the index: the same lines" cmp "$WORK/again.csv" "$WORK/out.csv"
wine_run "$APP" --csv 'C:\journal' --no-index </dev/null >"$WORK/whole.csv" 2>/dev/null
check "--no-index: the same lines" cmp "$WORK/whole.csv" "$WORK/out.csv"

# The folder on a share: Wine takes \\server\share from dosdevices/unc.
mkdir -p "$WINEPREFIX/dosdevices/unc/server"
ln -s "$folder" "$WINEPREFIX/dosdevices/unc/server/journal"
wine_run "$APP" --csv '\\server\journal' </dev/null >"$WORK/unc.csv" 2>"$WORK/unc.err"
check "--csv of \\\\server\\journal ends with 0" [ $? -eq 0 ]
check "the same lines as of C:\\journal" cmp "$WORK/unc.csv" "$WORK/out.csv"
check "its index is another" [ "$(ls "$index"/*.index | wc -l)" = 2 ]
record 3 "Сидорова Анна, ИБ-21" 4 Отлично 6
wine_run "$APP" --csv '\\server\journal' </dev/null >"$WORK/unc.csv" 2>/dev/null
check "a record added on the share is read" grep -q 'Сидорова Анна' "$WORK/unc.csv"
rm "$folder/2026-11-04T10-04-00+0300_lab3-pc03_000000000003.json"

start_program "$APP" 'C:\journal'
main=$(main_window)
# Windows' Qt joins the two with a hyphen.
check "the window opens the folder, named in its title" \
    bash -c "xprop -id $main _NET_WM_NAME | grep -qF 'journal - Тамвирон — журнал'"
check "a normal window with a frame" [ "$(outer_window "$main")" != "$main" ]
sleep 2
xwd -id "$(outer_window "$main")" -silent | convert xwd:- "$WORK/journal.png" 2>/dev/null \
    && cp "$WORK/journal.png" "${TAMVIRON_SCREENSHOT_DIR:-$WORK}/wine-journal.png" 2>/dev/null

# Ctrl+E: Windows' own dialog, which Wine fills in a moment after it shows;
# the name it offers replaced, Enter.
key ctrl+e
check "Ctrl+E asks where to save" wait_until 20 test_window_shown
sleep 3
key ctrl+a
xdotool type --delay 30 'C:\results.csv'
sleep 0.5
key Return
check "the file is saved" wait_until 20 test -s "$(in_prefix results.csv)"
# In the order the table shows, latest first.
check "the same lines as the command line writes" \
    cmp <(sort "$(in_prefix results.csv)") <(sort "$WORK/out.csv")
wait_until 5 is_active "$main" || xdotool windowactivate "$main"
sleep 1
key ctrl+q
program_exit_code
check "Ctrl+Q ends it with 0" [ $? -eq 0 ]
finish
