# The journal's question before a test with Orca listening: the form is read
# by its prompt, the chosen work and its field; a refused Enter is read out;
# the buttons as Tab reaches them; and the test that follows is read as
# without a journal. With a roster: the lists by their names, the group and
# the student as the letters typed choose them, the refusal, «Нет в списке».
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/screenreader.sh"

start_display
start_screen_reader
mkdir -p "$WORK/etc/tamviron" "$WORK/journal"
printf '[journal]\nfolder=%s\n' "$WORK/journal" >"$WORK/etc/tamviron/tamviron.conf"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
SYSTEM_CONFIG=$WORK/etc/tamviron/tamviron.conf
need_system_config
start_program "$PROBE"

expect "Orca reads the selection window" hear "Выбор номера лабораторной работы."
key Return
expect "the form opens" wait_state "student=shown " 30
expect "it is read by its prompt" hear_like '^Фамилия, имя, группа'
expect "then the chosen work" hear "ЛР 1. Исследование электробезопастности..."
expect "and its field" hear_like '^Фамилия, имя, группа.*(entry|text)'
key Return
expect "a refused Enter is read out" hear "Введите фамилию, имя и группу."
key Tab
expect "Tab reaches OK, read" hear_like '^OK push button'
key Tab
expect "and Отмена" hear_like '^Отмена push button'
key Tab
xdotool type --delay 30 "Petrov Petr"
key Return
expect "the test starts" wait_state "form3=shown lab=1 ordinal=1 " 30
expect "and is read by the work's title" hear_like '^Исследование электробезопа.*ЛР N01\.?$'


# Again with a roster.
kill "$PROGRAM_PID"
program_exit_code >/dev/null
no_window() { ! main_window >/dev/null 2>&1; }
wait_until 10 no_window
printf 'Группа;ФИО\nХТ-23;Гончарова Анна Петровна\nХТ-23;Алёшин Пётр Ильич\nИБ-22;Петров Пётр Петрович\n' \
    >"$WORK/students.csv"
printf 'roster=%s\n' "$WORK/students.csv" >>"$WORK/etc/tamviron/tamviron.conf"
start_program "$PROBE"
expect "the roster is read" wait_state "roster=3 " 30
key Down Down Down Down
expect "work 9's button" hear_like '^Определение концентрации пыли в воздухе рабочей зоны\..*ЛР N09 push button'
key Return
expect "the lists open" wait_state "dialog=lists " 30
expect "read by the form's name" hear_like '^Фамилия, имя, группа'
expect "then the chosen work" hear "ЛР 9. Определение концентрации пыли в воздухе рабочей зоны."
expect "and the group's list by its name" hear "Группа"
expect "with its size" hear_like '^List with 2 items'
key Return
expect "Enter with no group is refused, read out" hear "Выберите группу и студента из списка."
xdotool type --delay 60 "хт"
expect "the letters choose the group, read" hear_like '^ХТ-23'
key Return
expect "Enter goes to the students' list, read by its name" hear "Студент"
xdotool type --delay 60 "але"
expect "the letters choose the student, read whole" hear_like '^Алёшин Пётр Ильич'
key Tab Tab Tab
expect "and «Нет в списке» as Tab reaches it" hear_like '^Нет в списке push button'
key Shift+Tab Shift+Tab Shift+Tab
expect "back in the students, the chosen one read again" hear_like '^Алёшин Пётр Ильич'
key Return
expect "Enter takes the student and the test starts" wait_state "form3=shown lab=9 ordinal=1 " 30

echo "What Orca said:"
utterances | sed 's/^/    /'
finish
