# The journal window with Orca listening: the table of results is read as
# a table, a row by its cells as the arrows reach them; a test that comes
# while the window is open is said to be new.
# Usage: test_journalwindow_speech.sh TAMVIRON-JOURNAL BANK-EXPORT
BANK_EXPORT=${2:?path to bank-export}
set -- "$1" "-"
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/screenreader.sh"

start_display
start_screen_reader
mkdir -p "$WORK/journal"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
need_system_config
# Two tests that add up by the bank (bank-export's answers, the first of
# each question the right one); the arrows go from the later to the one
# Orca is to read.
bounded 60 "bank-export" "$BANK_EXPORT" >"$WORK/bank.json"
mkdir -p "$WORK/later"
python3 - "$WORK/bank.json" "$WORK/journal" "$WORK/later" <<'PYTHON'
import json, pathlib, sys
blocks = {b["lab"]: b for b in json.loads(pathlib.Path(sys.argv[1]).read_text(encoding="utf-8"))["blocks"]}
def record(student, work, right, day, hour, computer, serial, grade):
    questions = []
    for n, q in enumerate(blocks[work]["questions"][:6], 1):
        ok = n <= right
        questions.append({"answer": q["answers"][0 if ok else 1], "question": f"{work}.{n}",
                          "right": ok, "seconds": 7.5})
    started = f"2026-11-{day:02}T{hour:02}:00:00+03:00"
    return {"account": "student", "bank": "2026-12-14", "computer": computer,
            "ended": f"2026-11-{day:02}T{hour:02}:04:00+03:00", "ended_by": "grade",
            "format": 1, "grade": grade, "id": serial.rjust(32, "0"), "questions": questions,
            "right": right, "started": started, "student": student,
            "title": blocks[work]["title"], "version": "2.0.0", "work": work, "wrong": 6 - right}
for folder, r in ((sys.argv[2], record("Петров Пётр, ИБ-21", 2, 6, 3, 12, "lab3-pc08", "b", "Отлично")),
                  (sys.argv[2], record("Иванова Мария, ИБ-21", 9, 5, 2, 10, "lab3-pc07", "a", "Хорошо")),
                  (sys.argv[3], record("Сидоров Олег, ИБ-21", 9, 6, 4, 9, "lab3-pc09", "c", "Отлично"))):
    name = r["ended"].replace(":", "-")[:19] + "+0300_" + r["computer"] + "_" + r["id"][-12:] + ".json"
    pathlib.Path(folder, name).write_text(json.dumps(r, ensure_ascii=False, indent=4), encoding="utf-8")
PYTHON

spawn "$WORK/window.log" "$SYSCONFIG" - "$APP" "$WORK/journal"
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

# A test of the lab as it goes: in the table within the window's look, the
# latest on top, and its date said with the word that it is new.
cp "$WORK"/later/*.json "$WORK/journal/"
sleep 6 # the window looks every 4 s
key ctrl+Home
expect "Ctrl+Home: the test that came, said to be new" hear_like 'новый.*04\.11\.2026 09:00'

echo "What Orca said:"
utterances | sed 's/^/    /'
finish
