#!/usr/bin/env bash
# The journal against real faults, each made for real: a folder that is
# missing, read-only (a read-only bind mount), full (a small tmpfs), that
# vanishes during a run, a drop box its writer cannot read; the spool
# unwritable; a clock set back (libfaketime); 30 programs writing into one
# folder at once; and the program killed (SIGKILL) at random moments. After
# each, every test that showed a grade must be in the folder or still in the
# spool, none twice, and the folder must hold only whole records.
#
# The program is tests/journal/driver.cpp: the real windows on the offscreen
# platform, taking whole tests as fast as they go, each case's configuration
# given as the system's in a mount namespace of its own (tests/lib/
# sysconfig.sh). As root the faults are mounts in a mount namespace of the
# test's own and the drop box's writer is another user; as a user, the same
# through a user namespace and the owner's own permissions.
# Usage: faults.sh DRIVER STALL (the library that makes a folder stall)
DRIVER=${1:?usage: faults.sh DRIVER STALL}
STALL=${2:?usage: faults.sh DRIVER STALL}
source "$(dirname "$0")/../lib/harness.sh"
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8

need_system_config
ROOT=0
[ "$(id -u)" -eq 0 ] && ROOT=1

# A computer of its own for each case: configuration, home (spool) and folder.
setup_case() { # name
    CASE=$WORK/$1
    FOLDER=$CASE/journal
    mkdir -p "$CASE/etc/tamviron" "$CASE/home" "$FOLDER"
    write_config "$FOLDER"
    SPOOL=$CASE/home/.local/share/tamviron/journal
}
write_config() { # folder
    printf '[journal]\nfolder=%s\n' "$1" >"$CASE/etc/tamviron/tamviron.conf"
}
# The driver as the case's computer, its configuration the system's; RUNS
# tests; its output in $CASE/out.N, what it said on standard error in
# $CASE/err.N. SYSTEM: another configuration, or "-" for none.
drive() { # runs, then any command to put before the driver
    local runs=$1 n=$BASHPID.$RANDOM limit=() system=${SYSTEM:-$CASE/etc/tamviron/tamviron.conf}
    shift
    # UNBOUNDED: a driver that the test kills anyway.
    [ -n "${UNBOUNDED:-}" ] || limit=(bounded 300 "the journal driver")
    "${limit[@]}" "$SYSCONFIG" "$system" env HOME="$CASE/home" \
        XDG_DATA_HOME="$CASE/home/.local/share" "$@" "$DRIVER" "$runs" >"$CASE/out.$n" 2>"$CASE/err.$n"
}
said() { cat "$CASE"/err.* | grep -q "$1"; }
graded() { cat "$CASE"/out.* 2>/dev/null | sed -n 's/^graded \([0-9a-f]*\).*/\1/p' | sort; }
ids_in() { # folders...: the ids of the records in them, one a line
    local f
    for f in $(find "$@" -maxdepth 1 -name '*.json' 2>/dev/null); do
        sed -n 's/^ *"id": "\([0-9a-f]*\)",*$/\1/p' "$f"
    done | sort
}
count() { grep -c . || true; }
# Every graded test in the folder, none twice, no part file left there.
all_delivered() {
    local want have missing twice parts
    want=$(graded)
    have=$(ids_in "$FOLDER")
    missing=$(comm -23 <(echo "$want") <(echo "$have"))
    twice=$(echo "$have" | uniq -d)
    parts=$(find "$FOLDER" -name '*.part')
    [ -n "$missing" ] && echo "    missing: $(echo $missing | cut -c1-300) (spool: $(in_spool))"
    [ -n "$twice" ] && echo "    twice: $(echo $twice | cut -c1-300)"
    [ -n "$parts" ] && echo "    part files: $(echo $parts | cut -c1-300)"
    [ -n "$want" ] && [ -z "$missing" ] && [ -z "$twice" ] && [ -z "$parts" ]
}
in_spool() { ls "$SPOOL"/*.json 2>/dev/null | count; }
in_folder() { ls "$FOLDER"/*.json 2>/dev/null | count; }

echo "--- no system configuration: the journal off, nothing written (strace)"
# What a whole test opens to write, makes, renames or removes.
changes() { # trace file
    grep -E 'O_WRONLY|O_RDWR|O_CREAT|creat\(|rename|unlink|mkdir' "$1" | grep -v ' = -1 E' || true
}
trace=(strace -f -qq -e trace=open,openat,creat,rename,renameat,renameat2,unlink,unlinkat,mkdir,mkdirat)
runtime() { mkdir -p -m 0700 "$CASE/runtime"; }
setup_case off
runtime
# A student's own XDG_CONFIG_DIRS names a folder: the program does not look there.
SYSTEM=- XDG_RUNTIME_DIR="$CASE/runtime" drive 2 env XDG_CONFIG_DIRS="$CASE/etc" \
    "${trace[@]}" -o "$CASE/trace.off"
check "two tests graded" [ "$(cat "$CASE"/out.* | grep -c '^graded')" = 2 ]
check "nothing opened to write, made, renamed or removed: $(changes "$CASE/trace.off" | head -n 3)" \
    [ -z "$(changes "$CASE/trace.off")" ]
check "the configuration XDG_CONFIG_DIRS names not even opened" \
    bash -c "! grep -q '$CASE/etc/tamviron' '$CASE/trace.off'"
check "nothing in the folder it names" [ -z "$(ls -A "$FOLDER")" ]
check "not even a spool folder" [ ! -e "$CASE/home/.local" ]
setup_case on
runtime
XDG_RUNTIME_DIR="$CASE/runtime" drive 1 "${trace[@]}" -o "$CASE/trace.on"
check "the journal on: the same trace shows the record written" \
    grep -q 'json\.part", O_WRONLY|O_CREAT' "$CASE/trace.on"

echo "--- a folder that is there"
setup_case normal
mkdir -p "$CASE/user/tamviron" "$CASE/elsewhere"
printf '[journal]\nfolder=%s\n' "$CASE/elsewhere" >"$CASE/user/tamviron/tamviron.conf"
drive 3 env XDG_CONFIG_DIRS="$CASE/user"
check "three tests graded" [ "$(graded | count)" = 3 ]
check "three records in the folder, the spool empty" all_delivered
check "the spool is empty" [ "$(in_spool)" = 0 ]
check "none where a user's XDG_CONFIG_DIRS would send them" [ -z "$(ls -A "$CASE/elsewhere")" ]

echo "--- a system file misspelt: said, and the journal off"
setup_case misspelt
printf '[Journal]\nfolder=%s\n' "$FOLDER" >"$CASE/etc/tamviron/tamviron.conf"
drive 1
check "the test graded" [ "$(cat "$CASE"/out.* | grep -c '^graded')" = 1 ]
check "said on standard error" said 'tamviron: journal: .*группа \[Journal\] не читается'
check "nothing in the folder, nothing in a spool" \
    bash -c "[ -z \"\$(ls -A '$FOLDER')\" ] && [ ! -e '$CASE/home/.local' ]"

echo "--- a folder that is missing, then made"
setup_case missing
rmdir "$FOLDER"
drive 2
check "the tests go on: two graded" [ "$(graded | count)" = 2 ]
check "both wait in the spool" [ "$(in_spool)" = 2 ]
check "the reason on standard error" said 'is not there'
mkdir "$FOLDER"
drive 1
check "the next start and test send all three" all_delivered
check "and the spool is empty" [ "$(in_spool)" = 0 ]

# Runs a command in a mount namespace of the test's own: as root a plain
# one, as a user inside a user namespace.
in_namespace() {
    if [ "$ROOT" = 1 ]; then
        unshare --mount --propagation private "$@"
    else
        unshare --user --map-root-user --mount --propagation private "$@"
    fi
}

echo "--- a read-only folder (a read-only bind mount)"
setup_case readonly
export -f drive bounded not_answering
export CASE DRIVER SYSCONFIG
in_namespace bash -c 'mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" && drive 2' _ "$FOLDER"
check "two graded while read-only" [ "$(graded | count)" = 2 ]
check "both in the spool, nothing in the folder" bash -c "[ $(in_spool) = 2 ] && [ $(in_folder) = 0 ]"
check "the reason on standard error" said 'Read-only file system'
drive 1
check "writable again: all three arrive" all_delivered

echo "--- a full folder (a tmpfs of 64 KiB, filled)"
setup_case full
in_namespace bash -c 'mount -t tmpfs -o size=64k tmpfs "$1" && head -c 1M /dev/zero >"$1/filler" 2>/dev/null
    drive 2; ls -a "$1" >"$2"' _ "$FOLDER" "$CASE/left"
check "two graded while full" [ "$(graded | count)" = 2 ]
check "both in the spool" [ "$(in_spool)" = 2 ]
check "the reason on standard error" said 'No space left on device'
check "nothing but the filler left in the full folder" [ "$(grep -v '^\.*$' "$CASE/left")" = filler ]
drive 1
check "space again: all three arrive" all_delivered

echo "--- a folder that stalls every operation for 5 s (an LD_PRELOAD shim)"
setup_case stalled
start=$SECONDS
drive 3 env LD_PRELOAD="$STALL" TAMVIRON_STALL_PATH="$FOLDER" TAMVIRON_STALL_SECONDS=5
took=$((SECONDS - start))
slowest=$(cat "$CASE"/out.* | awk '/^graded/ {print $3}' | sort -n | tail -n 1)
check "three tests graded" [ "$(graded | count)" = 3 ]
check "each grade within half a second of the last answer (slowest: $slowest ms)" [ "$slowest" -lt 500 ]
check "the program ended in $took s: the tests and at most a few seconds for the copy" [ "$took" -lt 12 ]
check "what was not copied waits in the spool" [ "$(in_spool)" -ge 1 ]
drive 0
check "the folder answering again, all three arrive" all_delivered

echo "--- a roster on a share that stalls every operation for 5 s"
setup_case rosterstall
mkdir -p "$CASE/share"
printf 'Группа;ФИО\nХТ-23;Гончарова Анна Петровна\n' >"$CASE/share/students.csv"
printf 'roster=%s\n' "$CASE/share/students.csv" >>"$CASE/etc/tamviron/tamviron.conf"
start=$SECONDS
drive 3 env LD_PRELOAD="$STALL" TAMVIRON_STALL_PATH="$CASE/share" TAMVIRON_STALL_SECONDS=5
took=$((SECONDS - start))
slowest=$(cat "$CASE"/out.* | awk '/^graded/ {print $3}' | sort -n | tail -n 1)
check "three tests graded, the names typed while the roster is read" [ "$(graded | count)" = 3 ]
check "each grade within half a second of the last answer (slowest: $slowest ms)" [ "$slowest" -lt 500 ]
check "the program ended in $took s: nothing waited for the roster" [ "$took" -lt 5 ]
check "all three in the folder" all_delivered

echo "--- a folder that vanishes during the tests"
setup_case vanishing
drive 40 &
driver=$!
started "$driver"
sleep 0.5
mv "$FOLDER" "$CASE/gone"
sleep 0.5
mkdir "$FOLDER"
wait "$driver"
drive 1
graded_ids=$(graded)
arrived=$(ids_in "$FOLDER" "$CASE/gone")
check "$(echo "$graded_ids" | count) graded, each in the folder or the one moved away" \
    [ "$(comm -23 <(echo "$graded_ids") <(echo "$arrived") | count)" = 0 ]
check "none twice" [ -z "$(echo "$arrived" | uniq -d)" ]
check "the spool is empty" [ "$(in_spool)" = 0 ]

echo "--- a drop box: files may be made there, not read or listed"
setup_case dropbox
if [ "$ROOT" = 1 ]; then
    # Another user writes; the folder lets others make files and nothing else.
    chmod 1733 "$FOLDER"
    chown -R nobody "$CASE/home"
    chmod o+x "$WORK" "$CASE"
    chmod o+rx "$(dirname "$DRIVER")" 2>/dev/null
    check "the writer cannot list the folder" \
        bash -c "! setpriv --reuid=nobody --regid=nogroup --clear-groups ls '$FOLDER' >/dev/null 2>&1"
    drive 3 setpriv --reuid=nobody --regid=nogroup --clear-groups
else
    # The owner's own permissions: write and search, no read.
    chmod 0300 "$FOLDER"
    check "the writer cannot list the folder" bash -c "! ls '$FOLDER' >/dev/null 2>&1"
    drive 3
    chmod 0700 "$FOLDER"
fi
check "three graded" [ "$(graded | count)" = 3 ]
check "all three in the drop box, whole" all_delivered
check "the spool is empty" [ "$(in_spool)" = 0 ]

echo "--- the spool not writable"
setup_case nospool
mkdir -p "$(dirname "$SPOOL")"
in_namespace bash -c 'mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" && drive 2' _ "$(dirname "$SPOOL")"
check "the tests still end with their grades" [ "$(graded | count)" = 2 ]
check "the reason on standard error" said 'cannot write .* into the spool'

echo "--- a clock set back a day (libfaketime)"
setup_case clock
drive 2
drive 2 env FAKETIME_DONT_FAKE_MONOTONIC=1 faketime -f -1d
check "four graded" [ "$(graded | count)" = 4 ]
check "all four in the folder, none lost to the older names" all_delivered
check "the two from the day before sort first" \
    bash -c "[ \"\$(ls '$FOLDER' | head -n 2 | cut -c1-10 | sort -u)\" = '$(date -d yesterday +%F)' ]"

echo "--- 30 programs, 100 tests each, into one folder at once"
setup_case many
for n in $(seq 30); do
    (
        CASE=$WORK/many/computer$n
        mkdir -p "$CASE/etc/tamviron" "$CASE/home"
        write_config "$WORK/many/journal"
        drive 100
    ) &
    started $!
done
wait
CASE=$WORK/many
graded_ids=$(cat "$CASE"/computer*/out.* | sed -n 's/^graded \([0-9a-f]*\).*/\1/p' | sort)
arrived=$(ids_in "$FOLDER")
check "3,000 tests graded" [ "$(echo "$graded_ids" | count)" = 3000 ]
check "3,000 records in the folder" [ "$(echo "$arrived" | count)" = 3000 ]
check "each graded test there once" [ "$graded_ids" = "$arrived" ]
check "no part file left" [ -z "$(find "$FOLDER" -name '*.part')" ]

echo "--- 10 programs of one account (one spool), 20 tests each"
setup_case shared
for n in $(seq 10); do
    drive 20 &
    started $!
done
wait
drive 1
graded_ids=$(graded)
check "201 tests graded" [ "$(echo "$graded_ids" | count)" = 201 ]
check "each once in the folder" all_delivered
check "the spool is empty" [ "$(in_spool)" = 0 ]

echo "--- SIGKILL at random moments, then a restart"
setup_case killed
for n in $(seq 25); do
    UNBOUNDED=1 drive 1000 2>/dev/null &
    job=$!
    started "$job"
    # From a fifth of a second to two seconds in: a start, or any moment of a test.
    sleep "$((RANDOM % 2)).$((RANDOM % 8 + 2))"
    for pid in $(descendants "$job"); do
        kill -KILL "$pid" 2>/dev/null
    done
    wait "$job" 2>/dev/null
done
# A start sends what the spool holds: here, all of it before it ends.
drive 0
check "$(graded | count) tests graded in 25 killed runs" [ "$(graded | count)" -gt 25 ]
check "every one of them in the folder, once" all_delivered
whole_records() {
    python3 - "$FOLDER" <<'PYTHON'
import json, pathlib, sys
for path in pathlib.Path(sys.argv[1]).glob("*.json"):
    json.loads(path.read_text(encoding="utf-8"))
PYTHON
}
check "only whole records there" whole_records

finish
