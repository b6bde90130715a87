# The journal end to end: the real program, journal on, taken by keys and
# clicks as students take it, writes the records; the journal window's
# command line reads them back. The two programs' formats cannot drift
# apart unnoticed.
# Usage: test_journal_roundtrip.sh TAMVIRON PROBE TAMVIRON-JOURNAL
source "$(dirname "$0")/lib.sh"
JOURNAL_WINDOW=${3:?path to tamviron-journal}
start_display
mkdir -p "$WORK/etc/tamviron" "$WORK/journal" "$WORK/home"
printf '[journal]\nfolder=%s\n' "$WORK/journal" >"$WORK/etc/tamviron/tamviron.conf"
export HOME=$WORK/home XDG_DATA_HOME=$WORK/home/.local/share
SYSTEM_CONFIG=$WORK/etc/tamviron/tamviron.conf
need_system_config
start_program "$PROBE"

click_lab_row() { xdotool mousemove 400 $((56 + 24 * $1 + 12)) click 1; sleep 0.1; }
click_answer() { xdotool mousemove 400 $((144 + 40 * ($1 - 1) + 16)) click 1; sleep 0.1; }
click_exit() { xdotool mousemove 660 528 click 1; sleep 0.1; }
right_on() { local b; b=$(field righton); echo "${b##*Button}"; }
focused() { local f; f=$(field focus); echo "${f##*Button}"; }
# The keyboard's way: arrows to the button, Enter on it.
key_answer() {
    local n was
    for n in 1 2 3 4 5; do
        was=$(focused)
        [ "$was" = "$1" ] && break
        key Down
        wait_until 2 bash -c "[ \"\$(tail -n 1 '$WORK/state' | sed -n 's/.* focus=Form3.Button\([0-9]\) .*/\1/p')\" != '$was' ]"
    done
    key Return
}
name() { xdotool type --delay 40 "$1"; }

# A graded test of work 9 by keyboard: right, wrong, right by click...
key Down Down Down Down
check "the fifth lab button has the focus" wait_state "focus=Form2.Button5 "
key Return
check "the name is asked" wait_state "student=shown "
name "Иванова Мария, ИБ-21"
key Return
check "work 9 starts" wait_state "form3=shown lab=9 ordinal=1 "
check "the focus on an answer" wait_state "focus=Form3.Button[1-4] "
asked=()
for k in 1 2 3 4 5 6; do
    asked+=("9.$(field question)")
    right=$(right_on)
    case $k in
    1 | 3) key_answer "$right" ;;
    2 | 4) key_answer $((right % 4 + 1)) ;;
    5) click_answer "$right" ;;
    6) click_answer $((right % 4 + 1)) ;;
    esac
    check "answer $k counted" wait_state "ordinal=$((k + 1)) right=$(((k + 1) / 2)) wrong=$((k / 2)) "
    [ "$k" -lt 6 ] && wait_state "focus=Form3.Button[1-4] "
done
check "three of six: Неудовлетворительно" wait_state "grade=Неудовлетворительно "
click_exit
check "back to the selection window" wait_state "form3=hidden "

# A test left half-way through the test window's exit.
click_lab_row 0
check "the name is asked again" wait_state "student=shown "
name "Petrov Petr; IB-22 \"="
key Return
check "work 1 starts" wait_state "form3=shown lab=1 ordinal=1 "
left=("1.$(field question)")
click_answer "$(right_on)"
check "one right" wait_state "ordinal=2 right=1 wrong=0 "
click_exit
check "left half-way" wait_state "form3=hidden "

xdotool mousemove 388 508 click 1
program_exit_code
check "«Выход» ends the program" [ $? -eq 0 ]
check "two records in the folder" [ "$(find "$WORK/journal" -name '*.json' | wc -l)" = 2 ]

# Read back by the journal window's command line.
bounded 60 "tamviron-journal --csv" "$JOURNAL_WINDOW" --csv "$WORK/journal" >"$WORK/results.csv" 2>"$WORK/csv.err"
check "--csv reads the folder" [ $? -eq 0 ]
check "and names no file as broken" [ ! -s "$WORK/csv.err" ]
# Fields by name; the CSV is read as a spreadsheet reads it.
python3 - "$WORK/results.csv" >"$WORK/rows" <<'PYTHON'
import csv, sys
with open(sys.argv[1], encoding="utf-8-sig", newline="") as f:
    rows = list(csv.DictReader(f, delimiter=";"))
for row in sorted(rows, key=lambda r: r["Начало"]):
    print("|".join(row[k] for k in ("Студент", "Работа", "Верно", "Неверно", "Оценка", "Как закончен")))
PYTHON
check "the graded test as it was taken" \
    [ "$(sed -n 1p "$WORK/rows")" = "Иванова Мария, ИБ-21|9|3|3|Неудовлетворительно|оценка" ]
check "the test left half-way, its name as typed" \
    [ "$(sed -n 2p "$WORK/rows")" = "Petrov Petr; IB-22 \"=|1|1|0||вышел из работы" ]

bounded 60 "tamviron-journal --items" "$JOURNAL_WINDOW" --items "$WORK/journal" >"$WORK/items.csv" 2>/dev/null
items=$(python3 -c '
import csv, sys
with open(sys.argv[1], encoding="utf-8-sig", newline="") as f:
    print(" ".join(sorted(r["Вопрос"] + ":" + r["Задан"] + ":" + r["Верно"] for r in csv.DictReader(f, delimiter=";"))))
' "$WORK/items.csv")
expected=$(for k in 0 1 2 3 4 5; do
    mark=$(((k + 1) % 2))
    echo "${asked[$k]}:1:$mark"
done | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')
check "--items: the six questions of the graded test, each once, right where answered right ($items)" \
    [ "$items" = "$expected" ]
check "the question of the test left half-way is not counted" bash -c "! grep -q '^${left[0]};' '$WORK/items.csv'"

finish
