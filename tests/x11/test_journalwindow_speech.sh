# The journal window with Orca listening: the table of results is read as
# a table, a row by its cells as the arrows reach them.
# Usage: test_journalwindow_speech.sh TAMVIRON-JOURNAL
set -- "$1" "-"
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/screenreader.sh"

start_display
start_screen_reader
mkdir -p "$WORK/journal" "$WORK/etc"
export XDG_CONFIG_DIRS=$WORK/etc QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
# Two tests; the arrows go from the later to the one Orca is to read.
cat >"$WORK/journal/2026-11-03T12-04-00+0300_lab3-pc08_00000000000b.json" <<'JSON'
{
    "account": "student", "bank": "2026-12-14", "computer": "lab3-pc08",
    "ended": "2026-11-03T12:04:00+03:00", "ended_by": "grade", "format": 1, "grade": "Отлично",
    "id": "0000000000000000000000000000000b", "questions": [], "right": 6,
    "started": "2026-11-03T12:00:00+03:00", "student": "Петров Пётр, ИБ-21",
    "title": "Анализ производственного шума и выбор средств шумозащиты. ЛР N02",
    "version": "2.0.0", "work": 2, "wrong": 0
}
JSON
cat >"$WORK/journal/2026-11-02T10-04-00+0300_lab3-pc07_00000000000a.json" <<'JSON'
{
    "account": "student",
    "bank": "2026-12-14",
    "computer": "lab3-pc07",
    "ended": "2026-11-02T10:04:00+03:00",
    "ended_by": "grade",
    "format": 1,
    "grade": "Хорошо",
    "id": "0000000000000000000000000000000a",
    "questions": [],
    "right": 5,
    "started": "2026-11-02T10:00:00+03:00",
    "student": "Иванова Мария, ИБ-21",
    "title": "Определение концентрации пыли в воздухе рабочей зоны. ЛР N09",
    "version": "2.0.0",
    "work": 9,
    "wrong": 1
}
JSON

spawn "$WORK/window.log" "$APP" "$WORK/journal"
PROGRAM_PID=$SPAWNED
window_shown() { main_window >/dev/null; }
expect "the window appears" wait_until "$LIMIT_PROGRAM_START" window_shown
expect "and becomes active" wait_until "$LIMIT_PROGRAM_START" is_active "$(main_window)"
expect "Orca reads the window by its folder" hear_like 'journal frame'
expect "and the tab of results" hear_like '^Результаты page tab'
key ctrl+f
expect "Ctrl+F: the search field" hear_like '^Поиск'
key Tab
expect "Tab: a filter" hear_like '^только последняя попытка check box'
key Tab
expect "Tab: the other" hear_like '^только незаконченные check box'
key Tab
expect "Tab: the table of results, by its name" hear_like 'Результаты тестов'
expect "as a table" hear_like 'table with 2 rows 8 columns'
sleep 1
key Down
expect "Down: the next row, its date" hear_like '02\.11\.2026 10:00'
key Right
expect "its student" hear_like 'Иванова Мария, ИБ-21'
key Right
expect "its work, with its column" hear_like 'Работа.*9\. Определение концентрации пыли'
key Right
expect "the right answers" hear_like 'Верно.*5'
key Right Right
expect "its grade" hear_like 'Оценка.*Хорошо'

echo "What Orca said:"
utterances | sed 's/^/    /'
finish
