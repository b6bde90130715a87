# The setup as a lab administrator runs it on each computer: a silent
# install of the programs this Windows takes (TAMVIRON_BITS: 64 on 64-bit
# Windows 10 and 11, 32 elsewhere), the quiz and the journal window start from Program Files, each
# from its own Start-menu shortcut and with its own icon, a second install
# over the first keeps one entry, and a silent uninstall leaves no file,
# shortcut or registry entry behind. The portable zip beside the setup holds
# both programs too.
SETUP=${3:?path to the setup}
source "$(dirname "$0")/lib.sh"
start_display
start_wine "$WORK/prefix"

# A 32-bit program on 64-bit Windows: Program Files (x86), and the
# registry's 32-bit view.
if [ "$TAMVIRON_BITS" = 32 ] && [ "${WINEARCH:-win64}" = win64 ]; then
    program_files="Program Files (x86)" software='HKLM\Software\WOW6432Node'
else
    program_files="Program Files" software='HKLM\Software'
fi
echo "Wine ${WINEARCH:-win64}, Windows $(wine_windows_version)"
key_name="$software\Microsoft\Windows\CurrentVersion\Uninstall\Tamviron"
program_dir=$(in_prefix "$program_files/Тамвирон")
menu_link=$(in_prefix "ProgramData/Microsoft/Windows/Start Menu/Programs/Тамвирон.lnk")
journal_link=$(in_prefix "ProgramData/Microsoft/Windows/Start Menu/Programs/Тамвирон — журнал.lnk")

registry() { registry_value "$key_name" "$1"; }
# The program a shortcut starts: the path is kept in it in UTF-16 or in ANSI.
starts() { # shortcut, program's file name
    { strings -e l "$1"; strings "$1"; } | grep -qiF "\\$2"
}
# An executable's resources of one type (3 icons, 16 version), as raw bytes.
resources() { bounded 30 wrestool wrestool -x --raw -t "$2" "$1" 2>/dev/null; }
icon_of_its_own() { # one program, another
    [ "$(resources "$1" 3 | wc -c)" -gt 0 ] && ! cmp -s <(resources "$1" 3) <(resources "$2" 3)
}
# The version information's texts are UTF-16, each name followed by its value.
described_as() { # program, description
    resources "$1" 16 | iconv -c -f UTF-16LE -t UTF-8 | tr -d '\0' | grep -aqF "FileDescription$2"
}
entries() { wine_reg query "$software\\Microsoft\\Windows\\CurrentVersion\\Uninstall" 2>/dev/null | tr -d '\r' | grep -c 'Uninstall\\Tamviron$'; }

wine_run "$SETUP" /S </dev/null >/dev/null 2>&1
check "the silent setup ends with code 0" [ $? -eq 0 ]
check "the program is in $program_files\\Тамвирон" test -f "$program_dir/tamviron.exe"
check "the $TAMVIRON_BITS-bit one" cmp -s "$program_dir/tamviron.exe" "$APP"
check "and the $TAMVIRON_BITS-bit journal window" cmp -s "$program_dir/tamviron-journal.exe" "$(dirname "$APP")/tamviron-journal.exe"
check "with its papers" test -f "$program_dir/LICENSE.txt" -a -f "$program_dir/LICENSE-fonts.txt" \
    -a -f "$program_dir/LICENSE-Qt.txt" -a -f "$program_dir/LICENSE-libraries.txt" \
    -a -f "$program_dir/README.txt"
check "a Start-menu shortcut" test -f "$menu_link"
check "that starts the quiz" starts "$menu_link" tamviron.exe
check "the journal window beside it" test -f "$program_dir/tamviron-journal.exe"
check "its Start-menu shortcut «Тамвирон — журнал»" test -f "$journal_link"
check "that starts the journal window" starts "$journal_link" tamviron-journal.exe
check "the journal window has an icon of its own" \
    icon_of_its_own "$program_dir/tamviron-journal.exe" "$program_dir/tamviron.exe"
check "and its own description, «Тамвирон — журнал»" \
    described_as "$program_dir/tamviron-journal.exe" "Тамвирон — журнал"
check "no desktop shortcut unless asked for" \
    test ! -e "$(in_prefix "users/Public/Desktop/Тамвирон.lnk")"
check "listed in Add/Remove Programs by name" [ "$(registry DisplayName)" = "Тамвирон" ]
check "with its version" [ "$(registry DisplayVersion)" = "$TAMVIRON_VERSION" ]
check "its publisher" [ -n "$(registry Publisher)" ]
check "its icon" bash -c "[[ '$(registry DisplayIcon)' == *tamviron.exe* ]]"
check "its size" bash -c "[ \$(( $(registry EstimatedSize) )) -gt 1000 ]"
check "and a silent uninstall" bash -c "[[ '$(registry QuietUninstallString)' == *'/S' ]]"

start_program "$program_dir/tamviron.exe"
check "the installed program shows its window" [ -n "$(main_window)" ]
key alt+F4
program_exit_code
check "and ends with code 0" [ $? -eq 0 ]

start_program "$program_dir/tamviron-journal.exe"
main=$(main_window)
check "the installed journal window shows" [ -n "$main" ]
check "titled «Тамвирон — журнал»" bash -c "xprop -id $main _NET_WM_NAME | grep -qF '\"Тамвирон — журнал\"'"
# Wine takes a framed window's keys a moment after X has given it the focus
# (Qt 5's loses a first Alt+F4 there): pressed again until it ends.
for attempt in 1 2 3; do
    key alt+F4
    wait_until 5 bash -c "! kill -0 $PROGRAM_PID 2>/dev/null" && break
done
program_exit_code
check "and ends with code 0" [ $? -eq 0 ]

wine_run "$SETUP" /S </dev/null >/dev/null 2>&1
check "installing again over it" [ $? -eq 0 ]
check "keeps one entry" [ "$(entries)" = 1 ]

wine_run "$program_dir/uninstall.exe" /S </dev/null >/dev/null 2>&1
# The uninstaller works from a copy of itself and returns at once.
wait_until 30 test ! -e "$program_dir"
check "the uninstall removes the program's folder" test ! -e "$program_dir"
check "and the Start-menu shortcut" test ! -e "$menu_link"
check "and the journal window's" test ! -e "$journal_link"
check "and the Add/Remove Programs entry" [ "$(entries)" = 0 ]

zip=${SETUP%-setup.exe}-windows.zip
check "the portable zip holds both programs, 64- and 32-bit" bash -c "
    bounded 60 'cmake -E tar' cmake -E tar tf '$zip' >'$WORK/zip.list' &&
    grep -qx 'Tamviron-$TAMVIRON_VERSION/tamviron.exe' '$WORK/zip.list' &&
    grep -qx 'Tamviron-$TAMVIRON_VERSION/tamviron-journal.exe' '$WORK/zip.list' &&
    grep -qx 'Tamviron-$TAMVIRON_VERSION/tamviron32.exe' '$WORK/zip.list' &&
    grep -qx 'Tamviron-$TAMVIRON_VERSION/tamviron-journal32.exe' '$WORK/zip.list'"

finish
