# The Windows Installer package as a domain's deployment meets it: read
# with msiinfo (per machine, its platform, the fixed upgrade code, the
# public properties, the same files as the setup, shortcuts to them), then
# under Wine installed silently with JOURNAL= and STUDENT=, replaced by a
# newer package that names neither and keeps them, an older one refused over
# it, and removed silently, leaving nothing behind.
# Usage: test_msi.sh MSI x64|x86 TAMVIRON JOURNAL-WINDOW PAYLOAD ICON
MSI=${1:?the package} ARCH=${2:?x64 or x86} PROGRAM=${3:?} JOURNAL=${4:?} PAYLOAD=${5:?} ICON=${6:?}
source "$(dirname "$0")/lib.sh" "$PROGRAM" "$PROGRAM"
start_display
start_wine "$WORK/prefix"
echo "Wine ${WINEARCH:-win64}, Windows $(wine_windows_version)"

msiinfo_path=$(type -P msiinfo)
msiinfo() { bounded 60 msiinfo "$msiinfo_path" "$@"; }
table() { msiinfo export "$1" "$2" | tr -d '\r' | tail -n +4; }
property() { table "$1" Property | awk -F '\t' -v p="$2" '$1 == p { print $2 }'; }

# --- The package as msiinfo reads it -------------------------------------
if [ "$ARCH" = x64 ]; then platform=x64; else platform=Intel; fi
check "its platform is $platform" bash -c "msiinfo suminfo '$MSI' | grep -qx 'Template: $platform;1049'"
check "per machine" [ "$(property "$MSI" ALLUSERS)" = 1 ]
check "named «Тамвирон», version $TAMVIRON_VERSION" \
    [ "$(property "$MSI" ProductName) $(property "$MSI" ProductVersion)" = "Тамвирон $TAMVIRON_VERSION" ]
check "the upgrade code every version keeps" \
    [ "$(property "$MSI" UpgradeCode)" = '{6B1C3E52-8F0A-4D47-9C2E-3A5D7E1F0B94}' ]
check "JOURNAL, STUDENT, ROSTER and BANK pass into a managed install" \
    [ "$(property "$MSI" SecureCustomProperties | tr ';' '\n' | grep -cxE 'JOURNAL|STUDENT|ROSTER|BANK')" = 4 ]
check "each journal value only when its property is set" \
    bash -c "msiinfo export '$MSI' Component | tr -d '\r' | awk -F '\t' '\$1 ~ /^(Journal(Folder|Student|Roster)|BankFile)\$/ { print \$1, \$5 }' | sort |
             diff - <(printf '%s\n' 'BankFile BANK' 'JournalFolder JOURNAL' 'JournalRoster ROSTER' 'JournalStudent STUDENT')"
check "the Start menu's two shortcuts, to the files" \
    bash -c "msiinfo export '$MSI' Shortcut | tr -d '\r' | awk -F '\t' '\$2 == \"ProgramMenuFolder\" { print \$3, \$5 }' | sort |
             diff - <(printf '%s\n' 'JOURNAL|Тамвирон — журнал [#tamviron_journal.exe]' 'TAMVIRON|Тамвирон [#tamviron.exe]')"
mkdir -p "$WORK/extracted"
(cd "$WORK/extracted" && bounded 120 msiextract msiextract "$MSI" >/dev/null)
inside() { find "$WORK/extracted" -type f -name "$1" | head -n 1; }
check "the programs in it are these" bash -c "cmp -s '$(inside tamviron.exe)' '$PROGRAM' && cmp -s '$(inside tamviron-journal.exe)' '$JOURNAL'"
check "with the setup's papers" bash -c "for f in README.txt LICENSE.txt LICENSE-fonts.txt LICENSE-Qt.txt LICENSE-libraries.txt; do
    cmp -s \"\$(find '$WORK/extracted' -type f -name \$f | head -n 1)\" '$PAYLOAD/'\$f || exit 1; done"

# --- Installed, replaced and removed under Wine ----------------------------
program_dir=$(in_prefix "Program Files/Тамвирон")
settings='HKLM\Software\tamviron\tamviron\journal'
uninstall='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
# Wine's msiexec puts a per-machine package's shortcuts in the user's Start
# menu (Windows puts them in ProgramData's): either counts here.
menu() { # shortcut's name
    local f
    for f in "ProgramData/Microsoft/Windows/Start Menu/Programs" \
             "users/$(whoami)/AppData/Roaming/Microsoft/Windows/Start Menu/Programs"; do
        [ -f "$(in_prefix "$f/$1.lnk")" ] && return 0
    done
    return 1
}
msiexec() { # command line; its exit code
    wine_run msiexec "$@" /qn </dev/null >/dev/null 2>&1
}
products() { wine_reg query "$uninstall" 2>/dev/null | tr -d '\r' | grep -c 'Uninstall\\{'; }

code=$(property "$MSI" ProductCode)
msiexec /i "$(wine_path "$MSI")" 'JOURNAL=\\server\lab\журнал' STUDENT=account 'BANK=\\server\lab\банк.json'
check "msiexec /i /qn JOURNAL= STUDENT= BANK= ends with 0" [ $? -eq 0 ]
check "the programs in Program Files\\Тамвирон" bash -c "cmp -s '$program_dir/tamviron.exe' '$PROGRAM' && cmp -s '$program_dir/tamviron-journal.exe' '$JOURNAL'"
check "with their papers" test -f "$program_dir/README.txt" -a -f "$program_dir/LICENSE-Qt.txt"
check "the shortcut «Тамвирон» in the Start menu" menu "Тамвирон"
check "and «Тамвирон — журнал»" menu "Тамвирон — журнал"
check "listed in Add/Remove Programs as «Тамвирон»" [ "$(registry_value "$uninstall\\$code" DisplayName)" = "Тамвирон" ]
check "JOURNAL= sets the journal's folder" [ "$(registry_value "$settings" folder)" = '\\server\lab\журнал' ]
check "STUDENT= the student's name" [ "$(registry_value "$settings" student)" = account ]
check "no roster where none was named" [ -z "$(registry_value "$settings" roster)" ]
check "BANK= the bank file" [ "$(registry_value 'HKLM\Software\tamviron\tamviron\bank' file)" = '\\server\lab\банк.json' ]

start_program "$program_dir/tamviron.exe"
check "the installed program shows its window" [ -n "$(main_window)" ]
key alt+F4
program_exit_code
check "and ends with code 0" [ $? -eq 0 ]

# A newer version made as the build makes this one.
next=$(echo "$TAMVIRON_VERSION" | awk -F . '{ printf "%d.%d.%d", $1, $2, $3 + 1 }')
newer=$WORK/tamviron-$next.msi
bounded 300 make-msi bash "$(dirname "$0")/../../dist/windows/make-msi" "$newer" "$ARCH" "$next" \
    "$PROGRAM" "$JOURNAL" "$PAYLOAD" "$ICON" >/dev/null 2>&1
check "a newer package, $next, is made" test -s "$newer"
msiexec /i "$(wine_path "$newer")"
check "installs over the older one with 0" [ $? -eq 0 ]
check "which it replaced: one product in Add/Remove Programs" [ "$(products)" = 1 ]
check "the older one's entry gone" [ -z "$(registry_value "$uninstall\\$code" DisplayName)" ]
check "the journal's folder kept" [ "$(registry_value "$settings" folder)" = '\\server\lab\журнал' ]
check "and the student's name" [ "$(registry_value "$settings" student)" = account ]
check "the programs still there" test -f "$program_dir/tamviron.exe"
msiexec /i "$(wine_path "$MSI")"
check "the older package refused over the newer" [ $? -ne 0 ]
check "which stays" [ "$(products)" = 1 ]

msiexec /x "$(wine_path "$newer")"
check "msiexec /x /qn ends with 0" [ $? -eq 0 ]
check "the program's folder is gone" test ! -e "$program_dir"
no_shortcuts() { ! menu "Тамвирон" && ! menu "Тамвирон — журнал"; }
no_settings() { ! wine_reg query 'HKLM\Software\tamviron' >/dev/null 2>&1; }
check "the shortcuts too" no_shortcuts
check "the Add/Remove Programs entry" [ "$(products)" = 0 ]
check "and the settings, with their key" no_settings

# A Windows older than the package's: refused, nothing installed. The x64
# package wants Windows 10 (whose build number tells it from 8.1's 6.3);
# the x86 one Windows 7 SP1.
if [ "$ARCH" = x64 ]; then older=win81; else older=vista; fi
wine_run winecfg -v "$older" </dev/null >/dev/null 2>&1
msiexec /i "$(wine_path "$MSI")"
status=$?
check "refused on $(wine_windows_version)" [ "$status" -ne 0 ]
check "leaving no program" test ! -e "$program_dir/tamviron.exe"
finish
