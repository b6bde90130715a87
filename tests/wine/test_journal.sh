# The journal of the Windows build under Wine: turned on from the machine's
# registry and from tamviron.ini beside the program, by the setup's
# /JOURNAL=, kept by a setup over it and removed with the program; the spool
# in %LOCALAPPDATA%; whole tests recorded into a folder; a read-only folder
# keeping the records in the spool until it is writable again.
# Usage: test_journal.sh DRIVER SETUP
DRIVER=${1:?path to tamviron-journal-driver.exe}
SETUP=${2:?path to the setup}
source "$(dirname "$0")/lib.sh" "$DRIVER" "$DRIVER"
start_display
start_wine "$WORK/prefix"

settings_key='HKLM\Software\tamviron\tamviron\journal'
folder=$(in_prefix journal)
spool=$(in_prefix "users/$(whoami)/AppData/Local/tamviron/journal")
records() { find "$1" -maxdepth 1 -name '*.json' 2>/dev/null | wc -l; }
# The driver takes whole tests on the offscreen platform; it prints "graded
# ID" for each grade it saw.
drive() { # runs, [program]
    wine_run "${2:-$DRIVER}" "$1" </dev/null 2>"$WORK/driver.err" | tr -d '\r' >"$WORK/driver.out"
}
graded() { grep -c '^graded [0-9a-f]\{32\} [0-9]*$' "$WORK/driver.out"; }

mkdir -p "$folder"
wine_reg add "$settings_key" /v folder /d 'C:\journal' /f >/dev/null 2>&1
drive 2
check "registry: two tests graded" [ "$(graded)" = 2 ]
check "and both in C:\\journal" [ "$(records "$folder")" = 2 ]
check "the spool in %LOCALAPPDATA% is empty" [ "$(records "$spool")" = 0 ]
check "a record reads back: work 9, graded, six questions" \
    bash -c "grep -q '\"ended_by\": \"grade\"' '$folder'/*.json && grep -q '\"work\": 9' '$folder'/*.json"

# A read-only folder: the records wait in the spool. Root writes through any
# permission, so root makes it read-only with a bind mount, in a mount
# namespace with a Wine server of its own (the running one sees the folder
# as it is outside).
if [ "$(id -u)" -eq 0 ]; then
    stop_wine
    export -f drive wine_run bounded not_answering
    export DRIVER WORK LIMIT_WINE_CALL
    unshare --mount --propagation private bash -c \
        'mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" && drive 2; wineserver -k; wineserver -w' _ "$folder"
else
    chmod 0555 "$folder"
    drive 2
    chmod 0755 "$folder"
fi
check "read-only: two more graded" [ "$(graded)" = 2 ]
check "they wait in the spool" [ "$(records "$spool")" = 2 ]
check "the folder still has two" [ "$(records "$folder")" = 2 ]
drive 1
check "writable again: all five in the folder" [ "$(records "$folder")" = 5 ]
check "and the spool is empty" [ "$(records "$spool")" = 0 ]

# tamviron.ini beside the program, for the portable zip.
wine_reg delete "$settings_key" /f >/dev/null 2>&1
portable=$(in_prefix portable)
mkdir -p "$portable" "$(in_prefix journal-ini)"
cp "$DRIVER" "$portable/"
printf '[journal]\r\nfolder=C:\\journal-ini\r\n' >"$portable/tamviron.ini"
drive 1 "$portable/$(basename "$DRIVER")"
check "tamviron.ini beside the program: the record in C:\\journal-ini" \
    [ "$(records "$(in_prefix journal-ini)")" = 1 ]

# A share: Wine takes \\server\share from dosdevices/unc/server/share.
share=$WORK/share
mkdir -p "$share/журнал" "$WINEPREFIX/dosdevices/unc/labserver"
ln -sfn "$share" "$WINEPREFIX/dosdevices/unc/labserver/lab"
wine_reg add "$settings_key" /v folder /d '\\labserver\lab\журнал' /f >/dev/null 2>&1
drive 1
check "a UNC folder, \\\\labserver\\lab\\журнал: the record there" [ "$(records "$share/журнал")" = 1 ]
check "and none left in the spool" [ "$(records "$spool")" = 0 ]
wine_reg delete "$settings_key" /f >/dev/null 2>&1

# The setup's /JOURNAL= and /BANK=, kept by a setup over it, gone with the
# program.
bank_key=${settings_key%\\journal}\\bank
wine_run "$SETUP" /S '/JOURNAL=\\server\lab\журнал' '/BANK=\\server\lab\банк.json' </dev/null >/dev/null 2>&1
check "setup /JOURNAL= sets the folder" [ "$(registry_value "$settings_key" folder)" = '\\server\lab\журнал' ]
check "setup /BANK= the bank file" [ "$(registry_value "$bank_key" file)" = '\\server\lab\банк.json' ]
wine_run "$SETUP" /S </dev/null >/dev/null 2>&1
check "a setup over it without /JOURNAL= keeps it" [ "$(registry_value "$settings_key" folder)" = '\\server\lab\журнал' ]
check "and the bank file" [ "$(registry_value "$bank_key" file)" = '\\server\lab\банк.json' ]
wine_run "$(in_prefix "Program Files/Тамвирон/uninstall.exe")" /S </dev/null >/dev/null 2>&1
wait_until 30 test ! -e "$(in_prefix "Program Files/Тамвирон")"
no_setting() { ! wine_reg query "$settings_key" >/dev/null 2>&1; }
check "the uninstall removes the setting" no_setting

finish
