# What a Windows program of ours asks of Windows before it runs: the DLLs
# and functions in its import table. The 32-bit build must start on Windows
# 7 SP1, so each of its programs imports only DLLs that Windows 7 SP1 has
# (win7-dlls.txt) and nothing that came later (win7-absent.txt); whatever
# newer it uses it must look up at run time. The 64-bit build, for Windows
# 10 and 11, is read too: its Qt 6 imports what Windows 7 lacks, and the
# check has to name it.
# Usage: test_imports.sh OBJDUMP 32|64 PROGRAM...
OBJDUMP=${1:?objdump for the programs}
BITS=${2:?32 or 64}
shift 2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../lib/harness.sh"

# "DLL function" for each import, the DLL's name in lower case; a DLL with
# no function by name (by ordinal only) gives "DLL -".
imports() { # program
    bounded 60 "$OBJDUMP" "$OBJDUMP" -p "$1" | awk '
        /^\tDLL Name: / { if (dll != "" && !named) print dll, "-"; dll = tolower($3); named = 0; next }
        dll != "" && /^\t[0-9a-f]+\t +[0-9]+ +[A-Za-z_?@]/ { print dll, $3; named = 1; next }
        dll != "" && /^\t[0-9a-f]+\t +[0-9]+$/ { named = 1 }
        END { if (dll != "" && !named) print dll, "-" }'
}
entries() { # kind, list file: its names, comments and blanks left out
    sed -e 's/#.*//' "$2" | awk -v kind="$1" 'kind == "" && NF == 1 { print $1 } kind != "" && $1 == kind { print $2 }'
}
# Each line a fault: "DLL NAME: why" or "function NAME (DLL): why".
faults() { # program
    imports "$1" >"$WORK/imports" || { echo "unreadable: no import table read from $1"; return; }
    [ -s "$WORK/imports" ] || { echo "unreadable: $1 imports nothing"; return; }
    local dll
    for dll in $(awk '{ print $1 }' "$WORK/imports" | sort -u); do
        local pattern absent=
        while read -r pattern; do
            # shellcheck disable=SC2053
            [[ $dll == ${pattern,,} ]] && absent=$pattern
        done < <(entries dll "$here/win7-absent.txt")
        if [ -n "$absent" ]; then
            echo "DLL $dll: not in Windows 7 SP1 ($absent)"
        elif ! entries "" "$here/win7-dlls.txt" | grep -qxiF "$dll"; then
            echo "DLL $dll: not one of Windows 7 SP1's own DLLs"
        fi
    done
    awk 'NR == FNR { absent[$1] = 1; next } ($2 in absent) { print "function " $2 " (" $1 "): not in Windows 7 SP1" }' \
        <(entries function "$here/win7-absent.txt") "$WORK/imports"
}

for program; do
    name=$(basename "$program")
    faults "$program" >"$WORK/$name.faults"
    check "$name: its import table is read" bash -c "! grep -q '^unreadable' '$WORK/$name.faults' && [ \$(wc -l <'$WORK/imports') -gt 50 ]"
    if [ "$BITS" = 32 ]; then
        check "$name: nothing that Windows 7 SP1 lacks" test ! -s "$WORK/$name.faults"
        sed 's/^/    /' "$WORK/$name.faults"
    else
        # Qt 6's, for Windows 10: each kind of fault is seen.
        check "$name (Qt 6): an API set of Windows 8 is named" grep -q '^DLL api-ms-win-core-synch-' "$WORK/$name.faults"
        check "$name (Qt 6): the DPI calls of Windows 8.1 (shcore.dll)" grep -q '^DLL shcore.dll: not in' "$WORK/$name.faults"
        check "$name (Qt 6): a function Windows 7's user32 lacks" grep -q '^function GetDpiForWindow (user32.dll)' "$WORK/$name.faults"
        check "$name (Qt 6): Windows' own DLLs are not named" bash -c "! grep -qE '^DLL (kernel32|user32|gdi32|msvcrt)\\.dll' '$WORK/$name.faults'"
        echo "    $(grep -c . "$WORK/$name.faults") imports that Windows 7 SP1 lacks"
    fi
done
finish
