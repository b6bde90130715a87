# The journal's question before a test with Orca listening: the form is read
# by its prompt and its field; a refused Enter is read out; the buttons as
# Tab reaches them; and the test that follows is read as without a journal.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/screenreader.sh"

start_display
start_screen_reader
mkdir -p "$WORK/etc/tamviron" "$WORK/journal"
printf '[journal]\nfolder=%s\n' "$WORK/journal" >"$WORK/etc/tamviron/tamviron.conf"
export XDG_CONFIG_DIRS=$WORK/etc QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
start_program "$PROBE"

expect "Orca reads the selection window" hear "Выбор номера лабораторной работы."
key Return
expect "the form opens" wait_state "student=shown " 30
expect "it is read by its prompt" hear_like '^Фамилия, имя, группа'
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

echo "What Orca said:"
utterances | sed 's/^/    /'
finish
