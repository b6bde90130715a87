# The setup as a lab administrator runs it on each computer: a silent
# install, the program starts from Program Files, a second install over the
# first keeps one entry, and a silent uninstall leaves no file, shortcut or
# registry entry behind.
SETUP=${3:?path to the setup}
source "$(dirname "$0")/lib.sh"
start_display
start_wine

key_name='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tamviron'
program_dir=$(in_prefix "Program Files/Тамвирон")
menu_link=$(in_prefix "ProgramData/Microsoft/Windows/Start Menu/Programs/Тамвирон.lnk")

# reg query prints in the console's OEM code page, which loses Cyrillic when
# its output is a pipe; reg export writes the key as UTF-16.
registry() {
    local file="$WORK/key.reg"
    rm -f "$file"
    wine reg export "$key_name" "$(winepath -w "$file" 2>/dev/null)" /y >/dev/null 2>&1 || return
    iconv -f UTF-16 -t UTF-8 "$file" | tr -d '\r' | sed -n "s/^\"$1\"=//p" \
        | sed -E 's/^"(.*)"$/\1/; s/^dword:0*([0-9a-f]+)$/0x\1/'
}
entries() { wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' 2>/dev/null | tr -d '\r' | grep -c 'Uninstall\\Tamviron$'; }

wine "$SETUP" /S </dev/null >/dev/null 2>&1
check "the silent setup ends with code 0" [ $? -eq 0 ]
check "the program is in Program Files\\Тамвирон" test -f "$program_dir/tamviron.exe"
check "with its papers" test -f "$program_dir/LICENSE.txt" -a -f "$program_dir/LICENSE-fonts.txt" \
    -a -f "$program_dir/LICENSE-Qt.txt" -a -f "$program_dir/README.txt"
check "a Start-menu shortcut" test -f "$menu_link"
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

wine "$SETUP" /S </dev/null >/dev/null 2>&1
check "installing again over it" [ $? -eq 0 ]
check "keeps one entry" [ "$(entries)" = 1 ]

wine "$program_dir/uninstall.exe" /S </dev/null >/dev/null 2>&1
# The uninstaller works from a copy of itself and returns at once.
wait_until 30 test ! -e "$program_dir"
check "the uninstall removes the program's folder" test ! -e "$program_dir"
check "and the Start-menu shortcut" test ! -e "$menu_link"
check "and the Add/Remove Programs entry" [ "$(entries)" = 0 ]

finish
