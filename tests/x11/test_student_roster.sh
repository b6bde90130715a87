# The journal's question with a roster, in a real window, by real keys: the
# group and then the student found by the letters typed (ё and е, case
# aside), Enter to go on and to confirm, the record naming the roster's
# student and group; «Нет в списке» to typing; a roster changed between two
# tests offering its new student; roster_only without the button; a roster
# that is garbage leaving the name to be typed, said once on standard error.
# Screenshots of the dialog (student-roster-*.png) are left beside the test.
# Usage: test_student_roster.sh TAMVIRON PROBE
source "$(dirname "$0")/lib.sh"
SHOTS=$PWD
XVFB_SCREEN=1024x768x24 start_display
mkdir -p "$WORK/etc/tamviron" "$WORK/journal" "$WORK/home"
export HOME=$WORK/home XDG_DATA_HOME=$WORK/home/.local/share
SYSTEM_CONFIG=$WORK/etc/tamviron/tamviron.conf
need_system_config
ROSTER=$WORK/students.csv
configure() { # roster_only
    printf '[journal]\nfolder=%s\nroster=%s\nroster_only=%s\n' \
        "$WORK/journal" "$ROSTER" "$1" >"$WORK/etc/tamviron/tamviron.conf"
}
# As a dean's office exports it: a header, the groups mixed.
cat >"$ROSTER" <<'CSV'
Группа;ФИО
ХТ-23;Гончарова Анна Петровна
ИБ-22;Петров Пётр Петрович
ХТ-23;Алёшин Пётр Ильич
ХТ-23;Константинопольская Александра Владимировна
ЭиУП-21;Ёлкина Мария Олеговна
ХТ-23;Елисеев Олег Игоревич
ХТ-23;Преображенская-Константинопольская Анастасия-Александра Владимировна
CSV

dialog_window() {
    local w
    for w in $(clients); do
        [ "$(geometry "$w" | cut -d' ' -f3)" = 520 ] && is_viewable "$w" && { echo "$w"; return 0; }
    done
    return 1
}
shot() { bounded 30 "import" import -window root "$SHOTS/student-roster-$1.png"; }
# The last record's student, group and roster entry, as "student|group|surname name patronymic".
last_record() {
    python3 - "$WORK/journal" <<'PYTHON'
import json, pathlib, sys
files = sorted(pathlib.Path(sys.argv[1]).glob("*.json"), key=lambda p: p.stat().st_mtime)
r = json.loads(files[-1].read_text(encoding="utf-8"))
entry = r.get("roster")
who = " ".join(entry[k] for k in ("surname", "name", "patronymic")) if entry else "-"
print(f'{r["student"]}|{r.get("group", "")}|{who}')
PYTHON
}
records() { find "$WORK/journal" -name '*.json' | wc -l; }
# One answer, then out through the test window's exit.
one_answer_and_out() {
    key Return
    wait_state "ordinal=2 "
    xdotool mousemove 660 528 click 1
    wait_state "form3=hidden "
    wait_until 5 is_active "$(main_window)"
}

configure false
start_program "$PROBE"
check "the roster is read" wait_state "roster=7 "
key Down Down Down Down
check "the fifth lab button, work 9" wait_state "focus=Form2.Button5 "
key Return
check "Enter opens the lists" wait_state "student=shown .*dialog=lists "
check "the focus in the groups" wait_state "focus=StudentForm.ListBox1 "
form=$(dialog_window)
check "a window of 520 by 317 in the middle of the screen" geometry_is "$form" "252 225 520 317"
check "and it is the active window" wait_until 5 is_active "$form"
shot open

xdotool type --delay 40 "хт"
check "«хт» chooses ХТ-23" wait_state "group=ХТ-23 "
key Return
check "Enter goes on to the students" wait_state "focus=StudentForm.ListBox2 "
check "with none of them chosen" state_has "chosen=- "
xdotool type --delay 40 "ЁЛ"
check "«ЁЛ» finds Елисеев" wait_state "chosen=Елисеев_Олег_Игоревич "
key BackSpace BackSpace
xdotool type --delay 40 "але"
check "«але» finds Алёшин" wait_state "chosen=Алёшин_Пётр_Ильич "
key Down
check "Down: the next of those left" wait_state "chosen=Константинопольская_Александра_Владимировна "
key Up
check "Up: back" wait_state "chosen=Алёшин_Пётр_Ильич "
shot chosen
key Return
check "Enter confirms and the test starts" wait_state "form3=shown lab=9 ordinal=1 .*student=- "
one_answer_and_out
check "the test is recorded" wait_until 10 bash -c "[ \$(find '$WORK/journal' -name '*.json' | wc -l) = 1 ]"
check "with the roster's name, group and entry ($(last_record))" \
    [ "$(last_record)" = "Алёшин Пётр Ильич|ХТ-23|Алёшин Пётр Ильич" ]

# «Нет в списке»: the last stop of the tab order, then the name typed.
key Return
check "the lists again" wait_state "dialog=lists group=- chosen=- "
key Tab Tab Tab Tab
check "Tab: groups, students, OK, Отмена, «Нет в списке»" wait_state "focus=StudentForm.Button3 "
key Return
check "«Нет в списке» gives the name's field" wait_state "focus=StudentForm.Edit1 .*dialog=field "
shot typed
key Return
sleep 0.3
check "an empty name is refused as without a roster" state_has "student=shown .*dialog=field "
xdotool type --delay 30 "Novikov Oleg, HT-23"
key Return
check "the name typed starts the test" wait_state "form3=shown lab=9 ordinal=1 "
one_answer_and_out
check "recorded as typed, with no group and no entry ($(last_record))" \
    [ "$(last_record)" = "Novikov Oleg, HT-23||-" ]

# The roster changed between two tests: the next dialog offers the new student.
printf 'ХТ-23;Гонта Олег\n' >>"$ROSTER"
sleep 3.2 # the least time between two looks at the file
key Return
check "the dialog opens" wait_state "dialog=lists "
check "the roster is read again" wait_state "roster=8 "
xdotool type --delay 40 "хт"
key Return
xdotool type --delay 40 "гонт"
check "the new student is offered" wait_state "chosen=Гонта_Олег "
key Escape
check "Escape: no test" wait_state "form3=hidden .*student=- "

no_window() { ! main_window >/dev/null 2>&1; }
# Ended, and its window gone from the window manager's list before the next starts.
stop_program() {
    kill "$PROGRAM_PID"
    program_exit_code >/dev/null
    wait_until 10 no_window
}
stop_program

# roster_only: no «Нет в списке», the tab order without it.
configure true
start_program "$PROBE"
check "roster_only: the roster is read" wait_state "roster=8 "
key Return
check "roster_only: the lists" wait_state "focus=StudentForm.ListBox1 .*dialog=lists "
key Tab Tab Tab
check "roster_only: Отмена is the last stop" wait_state "focus=StudentForm.Button2 "
key Tab
check "roster_only: and the groups come next" wait_state "focus=StudentForm.ListBox1 "
shot roster-only
key Escape
stop_program

# A roster that is garbage (an image's bytes): the name is typed even with roster_only, and the
# reason is said once however often the dialog opens.
{ printf '\x89PNG\r\n'; head -c 3000 /dev/zero | tr '\0' '\377'; } >"$ROSTER"
start_program "$PROBE"
key Return
check "garbage: the name's field" wait_state "focus=StudentForm.Edit1 .*student=shown .*dialog=field "
key Escape
sleep 3.2
key Return
check "garbage: the field again" wait_state "student=shown .*dialog=field "
xdotool type --delay 30 "Sidorov Ivan"
key Return
check "garbage: the test starts" wait_state "form3=shown lab=1 ordinal=1 "
said=$(grep -c '^tamviron: journal: roster ' "$WORK/stderr")
check "garbage: one line on standard error ($(grep '^tamviron: journal: roster ' "$WORK/stderr" | head -c 300))" \
    [ "$said" = 1 ]
stop_program

finish
