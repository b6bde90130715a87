# A teacher rewrites a question on the journal window's «Банк» with the keys
# alone and saves; a lab computer whose configuration names the same file
# then asks the new text at its next start. The work is one of six
# questions, so that a test asks every one of them. Screenshots:
# build/tests/x11/bankeditor-page.png, bankeditor-asked.png.
# Usage: test_bankeditor.sh TAMVIRON PROBE TAMVIRON-JOURNAL BANK-EXPORT
source "$(dirname "$0")/lib.sh"
JOURNAL=${3:?path to tamviron-journal}
EXPORT=${4:?path to bank-export}
SHOTS=$(pwd)
start_display
mkdir -p "$WORK/etc" "$WORK/home"
mkdir -m 0700 "$WORK/runtime"
export HOME=$WORK/home XDG_CONFIG_HOME=$WORK/home/.config XDG_RUNTIME_DIR=$WORK/runtime
need_system_config
bounded 60 "bank-export --bank" "$EXPORT" --bank "$WORK/bank.json"
check "the compiled bank's file" test -s "$WORK/bank.json"
cp "$WORK/bank.json" "$WORK/before.json"
printf '[bank]\nfile=%s\n' "$WORK/bank.json" >"$WORK/etc/tamviron.conf"
# The first work of six questions: its place in the list and among the lab buttons.
place=$(python3 - "$WORK/bank.json" <<'PYTHON'
import json, sys
blocks = json.load(open(sys.argv[1], encoding="utf-8"))["blocks"]
print(next(i for i, b in enumerate(blocks) if len(b["questions"]) == 6))
PYTHON
)
check "a work of six questions" [ -n "$place" ]
rewritten="Which document sets the permissible noise levels at a workplace?"

spawn "$WORK/journal.log" "$SYSCONFIG" "$WORK/etc/tamviron.conf" "$JOURNAL"
JOURNAL_PID=$SPAWNED
check "the journal window appears" wait_until "$LIMIT_PROGRAM_START" main_window
win=$(main_window)
check "and becomes active" wait_until "$LIMIT_PROGRAM_START" is_active "$win"
# To «Банк», the fifth tab, where the list takes the focus.
for i in 1 2 3 4; do key ctrl+Tab; done
# In the list: from the first question up to its work, folded, down to the
# work of six, its first question.
key Left Left
for ((i = 0; i < place; ++i)); do key Down; done
key Right Down
# The question's text, after «Добавить вопрос» and «Снять вопрос».
key Tab Tab Tab ctrl+a
xdotool type --delay 20 "$rewritten"
sleep 0.5
bounded 30 "import" import -window root "$SHOTS/bankeditor-page.png"
# Back to «Сохранить»: past the two buttons, the list, «Импорт…» and «Сохранить как…».
key shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab space
saved() {
    python3 - "$WORK/bank.json" "$place" "$rewritten" <<'PYTHON'
import json, sys
path, place, text = sys.argv[1], int(sys.argv[2]), sys.argv[3]
question = json.load(open(path, encoding="utf-8"))["blocks"][place]["questions"][0]
sys.exit(0 if question["text"] == text and question["revision"] == 2 else 1)
PYTHON
}
check "saved: the new text, revision 2" wait_until 10 saved
check "the file before kept beside it" cmp -s "$WORK/before.json" "$WORK/bank.json.previous"
kill "$JOURNAL_PID" 2>/dev/null
wait "$JOURNAL_PID" 2>/dev/null

SYSTEM_CONFIG=$WORK/etc/tamviron.conf
start_program "$PROBE"
check "the first lab button has the focus" wait_state "focus=Form2.Button1 "
for ((i = 0; i < place; ++i)); do key Down; done
key Return
check "the work starts" wait_state "form3=shown .* ordinal=1 "
# Every question of the six in turn, until the rewritten one.
asked_new() { state_has "asked=${rewritten// /_} "; }
for i in 1 2 3 4 5 6; do
    wait_until 2 asked_new && break
    key Return
done
check "the rewritten question is asked" asked_new
bounded 30 "import" import -window root "$SHOTS/bankeditor-asked.png"
check "nothing said of the file" [ ! -s "$WORK/stderr" ] || cat "$WORK/stderr"
kill "$PROGRAM_PID" 2>/dev/null
program_exit_code >/dev/null

finish
