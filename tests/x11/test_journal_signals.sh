# The session ending during a test: SIGTERM (systemd, a shutdown) and SIGHUP
# (the terminal or the session gone) end the program as its «Выход» does,
# and the test begun is recorded as cut short by the program's end.
# Usage: test_journal_signals.sh TAMVIRON PROBE
source "$(dirname "$0")/lib.sh"
start_display
mkdir -p "$WORK/etc/tamviron" "$WORK/journal" "$WORK/home"
printf '[journal]\nfolder=%s\nstudent=account\n' "$WORK/journal" >"$WORK/etc/tamviron/tamviron.conf"
export HOME=$WORK/home XDG_DATA_HOME=$WORK/home/.local/share
SYSTEM_CONFIG=$WORK/etc/tamviron/tamviron.conf
need_system_config

# The last record's ended_by and answers, as "quit 1".
last_record() {
    python3 - "$WORK/journal" <<'PYTHON'
import json, pathlib, sys
files = sorted(pathlib.Path(sys.argv[1]).glob("*.json"))
record = json.loads(files[-1].read_text(encoding="utf-8"))
print(record["ended_by"], len(record["questions"]))
PYTHON
}
records() { find "$WORK/journal" -name '*.json' | wc -l; }

n=0
for signal in TERM HUP; do
    n=$((n + 1))
    start_program "$PROBE"
    check "SIG$signal: the first lab button has the focus" wait_state "focus=Form2.Button1 "
    key Return
    check "SIG$signal: a test begun" wait_state "form3=shown lab=1 ordinal=1 .*focus=Form3.Button[1-4] "
    key Return
    check "SIG$signal: one answer" wait_state "ordinal=2 "
    kill -"$signal" "$PROGRAM_PID"
    program_exit_code
    check "SIG$signal: the program ends, status 0" [ $? -eq 0 ]
    check "SIG$signal: the test is recorded" [ "$(records)" = "$n" ]
    check "SIG$signal: as cut short by the program's end, with its answer ($(last_record))" \
        [ "$(last_record)" = "quit 1" ]
done

finish
