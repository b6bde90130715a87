# A lab computer whose system configuration names a bank file and nothing
# else: the test window asks the file's questions, no name is asked (the
# journal stays off) and nothing is said; a file broken in one rule leaves
# the compiled bank in use, said in one line on standard error. A screenshot
# of the file's question: build/tests/x11/bankfile-asked.png.
source "$(dirname "$0")/lib.sh"
EXPORT=${3:?path to bank-export}
SHOTS=$(pwd)
start_display
mkdir -p "$WORK/etc" "$WORK/home"
mkdir -m 0700 "$WORK/runtime"
export HOME=$WORK/home XDG_DATA_HOME=$WORK/home/.local/share XDG_RUNTIME_DIR=$WORK/runtime
need_system_config
bounded 60 "bank-export --bank" "$EXPORT" --bank "$WORK/compiled.json"
check "the compiled bank's file" test -s "$WORK/compiled.json"
# Every question of work 2 rewritten, a new revision each; then one of them
# with a wrong answer equal to the right one.
asked="Какой вопрос задан из файла банка кафедры?"
python3 - "$WORK" "$asked" <<'PYTHON'
import json, sys
work, asked = sys.argv[1], sys.argv[2]
bank = json.load(open(work + "/compiled.json", encoding="utf-8"))
for question in bank["blocks"][1]["questions"]:
    question["text"] = asked
    question["revision"] = 2
json.dump(bank, open(work + "/rewritten.json", "w", encoding="utf-8"), ensure_ascii=False)
answers = bank["blocks"][1]["questions"][3]["answers"]
answers[2] = answers[0]
json.dump(bank, open(work + "/broken.json", "w", encoding="utf-8"), ensure_ascii=False)
PYTHON
printf '[bank]\nfile=%s\n' "$WORK/rewritten.json" >"$WORK/etc/rewritten.conf"
printf '[bank]\nfile=%s\n' "$WORK/broken.json" >"$WORK/etc/broken.conf"

stop_probe() {
    kill "$PROGRAM_PID" 2>/dev/null
    program_exit_code >/dev/null
}

SYSTEM_CONFIG=$WORK/etc/rewritten.conf
start_program "$PROBE"
check "the first lab button has the focus" wait_state "focus=Form2.Button1 "
key Down Return
check "work 2 starts, no name asked: the journal is off" \
    wait_state "form3=shown lab=2 ordinal=1 .*student=- "
check "the file's question is asked" wait_state "asked=${asked// /_} "
bounded 30 "import" import -window root "$SHOTS/bankfile-asked.png"
check "nothing said of the configuration or the file" [ ! -s "$WORK/stderr" ] || cat "$WORK/stderr"
stop_probe

SYSTEM_CONFIG=$WORK/etc/broken.conf
start_program "$PROBE"
check "the first lab button has the focus" wait_state "focus=Form2.Button1 "
key Down Return
check "work 2 starts" wait_state "form3=shown lab=2 ordinal=1 "
check "a compiled question is asked" bash -c "! grep -q 'asked=${asked// /_} ' '$WORK/state'"
line="tamviron: bank: $WORK/broken.json: работа 2, вопрос 4: неправильный ответ совпадает с правильным; вопросы — из встроенного банка"
check "one line names the file, the question and the rule" [ "$(cat "$WORK/stderr")" = "$line" ] \
    || cat "$WORK/stderr"
stop_probe

finish
