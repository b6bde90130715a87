# «Банк» with Orca listening: the list of works and questions by
# its name and the question reached; the question's text by its label, the
# reason a broken rule gives said with the field; the mark of the right
# answer as a check box named for its answer.
# Usage: test_bankeditor_speech.sh TAMVIRON-JOURNAL BANK-EXPORT
BANK_EXPORT=${2:?path to bank-export}
set -- "$1" "-"
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/screenreader.sh"

start_display
start_screen_reader
mkdir -p "$WORK/etc" "$WORK/home"
export HOME=$WORK/home XDG_CONFIG_HOME=$WORK/home/.config QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
need_system_config
bounded 60 "bank-export --bank" "$BANK_EXPORT" --bank "$WORK/bank.json"
printf '[bank]\nfile=%s\n' "$WORK/bank.json" >"$WORK/etc/tamviron.conf"

spawn "$WORK/window.log" "$SYSCONFIG" "$WORK/etc/tamviron.conf" "$APP"
PROGRAM_PID=$SPAWNED
window_shown() { main_window >/dev/null; }
expect "the window appears" wait_until "$LIMIT_PROGRAM_START" window_shown
expect "and becomes active" wait_until "$LIMIT_PROGRAM_START" is_active "$(main_window)"
for i in 1 2 3 4; do key ctrl+Tab; done
expect "on the bank's tab, its list by its name" hear_like 'Работы и вопросы tree'
sleep 1
key Down
expect "Down: the next question, by its number and text" hear_like '1\.2 Что называют напряжением'
key Up
expect "Up: the first again" hear_like '1\.1 Какую нейтраль называют изолированной'
key Tab Tab Tab
expect "Tab past the list's buttons: the question's text" hear_like '^Текст вопроса'
key ctrl+a
xdotool type --delay 30 "Short"
sleep 1
key shift+Tab
expect "Shift+Tab: the button before it" hear_like '^Снять вопрос'
key Tab
expect "come back to, the text says what is wrong with it" hear_like 'вопрос короче 20 знаков'
key Tab Tab
expect "the mark of the right answer, named for its answer" hear_like 'Ответ 1 верный check box'

echo "What Orca said:"
utterances | sed 's/^/    /'
finish
