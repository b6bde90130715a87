# A lab computer whose system configuration names a bank file and nothing
# else: the test window asks the file's questions, no name is asked (the
# journal stays off) and nothing is said; a file broken in one rule leaves
# the compiled bank in use, said in one line on standard error. On a share
# that is slow the file is still asked; on one that does not answer the
# window comes all the same, with the compiled bank, and the program ends
# when closed while the read still waits. A screenshot of the file's
# question: build/tests/x11/bankfile-asked.png.
source "$(dirname "$0")/lib.sh"
EXPORT=${3:?path to bank-export}
DELAY=${4:?path to tamviron-delay.so}
SHOTS=$(pwd)
start_display
mkdir -p "$WORK/etc" "$WORK/home"
mkdir -m 0700 "$WORK/runtime"
export HOME=$WORK/home XDG_DATA_HOME=$WORK/home/.local/share XDG_RUNTIME_DIR=$WORK/runtime
need_system_config
bounded 60 "bank-export --bank" "$EXPORT" --bank "$WORK/compiled.json"
check "the compiled bank's file" test -s "$WORK/compiled.json"
# Work 2's compiled questions, one a line; every one of them rewritten, a
# new revision each; then one of them with a wrong answer equal to the
# right one.
asked="Какой вопрос задан из файла банка кафедры?"
python3 - "$WORK" "$asked" <<'PYTHON'
import json, sys
work, asked = sys.argv[1], sys.argv[2]
bank = json.load(open(work + "/compiled.json", encoding="utf-8"))
with open(work + "/compiled-work2.txt", "w", encoding="utf-8") as texts:
    for question in bank["blocks"][1]["questions"]:
        texts.write(question["text"] + "\n")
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

# The question on show is one of work 2's compiled questions, and no
# question of the file was shown before it.
compiled_question_asked() {
    ! grep -q "asked=${asked// /_} " "$WORK/state" \
        && grep -qxF -- "$(field asked | tr _ ' ')" "$WORK/compiled-work2.txt"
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
check "a compiled question is asked" compiled_question_asked
line="tamviron: bank: $WORK/broken.json: работа 2, вопрос 4: неправильный ответ совпадает с правильным; вопросы — из встроенного банка"
check "one line names the file, the question and the rule" [ "$(cat "$WORK/stderr")" = "$line" ] \
    || cat "$WORK/stderr"
stop_probe

# The file on a share, its folder behind bench/delay's shim: each stat and
# open of a file in it waits one round trip of the given length.
mkdir -p "$WORK/share"
cp "$WORK/rewritten.json" "$WORK/share/bank.json"
printf '[bank]\nfile=%s\n' "$WORK/share/bank.json" >"$WORK/etc/share.conf"
on_share() { # round trip in ms: the command that starts the probe there
    SHARED=(env LD_PRELOAD="$DELAY" TAMVIRON_DELAY_PATH="$WORK/share/" TAMVIRON_DELAY_MS="$1"
        TAMVIRON_DELAY_STAT=1 TAMVIRON_DELAY_COUNT=1 "$PROBE")
}
SYSTEM_CONFIG=$WORK/etc/share.conf

# A slow share, well within the start's wait: the file is asked.
on_share 200
start_program "${SHARED[@]}"
check "the first lab button has the focus" wait_state "focus=Form2.Button1 "
key Down Return
check "work 2 starts" wait_state "form3=shown lab=2 ordinal=1 "
check "a slow share's file is asked" wait_state "asked=${asked// /_} "
check "nothing said of it" [ ! -s "$WORK/stderr" ] || cat "$WORK/stderr"
stop_probe

# A share that does not answer: the round trip outlasts the whole test (its
# CTest timeout is 300 s), so the read is still waiting when the program
# ends, and a window that comes at all came before the read ended.
hung_ms=900000
[ $((LIMIT_PROGRAM_START * 1000)) -lt "$hung_ms" ] || { echo "FAIL: the share answers within a start"; exit 1; }
on_share "$hung_ms"
start_program "${SHARED[@]}"
check "the window comes while the file's read waits" wait_state "focus=Form2.Button1 "
line="tamviron: bank: $WORK/share/bank.json: не прочитан за 2 с; вопросы — из встроенного банка"
check "one line names the file and says it was not read in time" \
    [ "$(cat "$WORK/stderr")" = "$line" ] || cat "$WORK/stderr"
key Down Return
check "work 2 starts" wait_state "form3=shown lab=2 ordinal=1 "
check "a compiled question is asked" compiled_question_asked
# Closed as a student closes it: the test window, then the selection window.
wait_until 5 is_active "$(test_window)"
key alt+F4
check "the test window closes" wait_until 5 test_window_gone
wait_until 5 is_active "$(main_window)"
key alt+F4
program_exit_code
check "closing the selection window ends the program with code 0" [ $? -eq 0 ]
# The shim's count, said at the program's exit: one round trip begun, one
# that cannot have ended by then.
check "it ended while the read waited on the share" \
    grep -q "^delay: .*round_trips=1$" "$WORK/stderr" || cat "$WORK/stderr"
on_share_left() {
    local environ
    for environ in /proc/[0-9]*/environ; do
        grep -qzxF "TAMVIRON_DELAY_PATH=$WORK/share/" "$environ" 2>/dev/null && echo "${environ%/environ}"
    done
    return 0
}
check "nothing that read the share is left running" [ -z "$(on_share_left)" ] || on_share_left

finish
