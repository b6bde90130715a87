#!/usr/bin/env bash
# The lab's delivery service, tamviron-deliver, as systemd would run it:
# socket-activated per connection (systemd-socket-activate --accept
# --inetd), as a user of its own that alone may write into the journal
# folder, taking whole tests from the real program (tests/journal/driver.cpp)
# run as a student. Real users, made here with useradd and removed at the
# end: the service's, a student's and another's. Checked: the account is the
# kernel's, not the record's; a forged record arrives with its doubts; the
# student can place, change or remove nothing in the folder and read nothing
# of the service's spool; each hand-in is logged; with the service down or
# silent the grade still shows and the record waits in the student's spool,
# and goes to the service when it answers again; a folder out of reach
# leaves the record in the service's spool until --flush.
# Usage: deliver.sh DRIVER DELIVER BANK-EXPORT
DRIVER=${1:?usage: deliver.sh DRIVER DELIVER BANK-EXPORT}
DELIVER=${2:?usage: deliver.sh DRIVER DELIVER BANK-EXPORT}
BANK_EXPORT=${3:?usage: deliver.sh DRIVER DELIVER BANK-EXPORT}
source "$(dirname "$0")/../lib/harness.sh"
# The program and the service get the case's configuration as the system's.
SYSCONFIG=$(cd "$(dirname "$0")/../lib" && pwd)/sysconfig.sh
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8

if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: the service's test makes users and runs programs as them: it needs root"
    exit 77
fi
if grep -qs '^ *folder *=' /etc/xdg/tamviron/tamviron.conf; then
    echo "SKIP: /etc/xdg/tamviron/tamviron.conf names a journal folder; the service would deliver there"
    exit 77
fi

# Users of this run alone, removed however the script ends.
SERVICE_USER=tvdeliver$$
STUDENT=tvstudent$$
OTHER=tvother$$
remove_users() {
    local user
    for user in "$STUDENT" "$OTHER" "$SERVICE_USER"; do
        if getent passwd "$user" >/dev/null; then
            bounded 30 "userdel" userdel "$user" 2>/dev/null
        fi
        getent group "$user" >/dev/null && bounded 30 "groupdel" groupdel "$user" 2>/dev/null
    done
}
at_exit remove_users
for user in "$SERVICE_USER" "$STUDENT" "$OTHER"; do
    bounded 30 "useradd" useradd --system --user-group --no-create-home --shell /usr/sbin/nologin "$user" \
        || { echo "FAIL: useradd $user"; exit 1; }
done

# The computer: its configuration, the journal folder (the service's, read
# by a teachers' group: root's here), the service's spool and the student's home.
chmod 0755 "$WORK"
SOCKET=$WORK/run/deliver.socket
FOLDER=$WORK/journal
SPOOL=$WORK/spool
HOME_DIR=$WORK/home
STUDENT_SPOOL=$HOME_DIR/.local/share/tamviron/journal
mkdir -p "$WORK/etc/tamviron" "$WORK/run" "$HOME_DIR"
CONF=$WORK/etc/tamviron/tamviron.conf
printf '[journal]\nfolder=%s\nstudent=account\n' "$FOLDER" >"$CONF"
chmod -R a+rX "$WORK/etc"
install -d -m 2750 -o "$SERVICE_USER" -g root "$FOLDER"
install -d -m 0700 -o "$SERVICE_USER" -g "$SERVICE_USER" "$SPOOL"
chown "$STUDENT:$STUDENT" "$HOME_DIR"

# A command as a user; with a time limit when one is named first.
as_user() { # [seconds what], user, command...
    local limit=()
    if [[ $1 =~ ^[0-9]+$ ]]; then
        limit=(bounded "$1" "$2")
        shift 2
    fi
    local user=$1
    shift
    "${limit[@]}" setpriv --reuid="$user" --regid="$user" --init-groups -- "$@"
}
export -f as_user
# The program as the student: its output in $WORK/out.N, its complaints in $WORK/err.N.
RUN=0
drive() { # runs
    RUN=$((RUN + 1))
    bounded 300 "the journal driver" "$SYSCONFIG" "$CONF" \
        setpriv --reuid="$STUDENT" --regid="$STUDENT" --init-groups -- env HOME="$HOME_DIR" \
        XDG_DATA_HOME="$HOME_DIR/.local/share" \
        TAMVIRON_DELIVER_SOCKET="$SOCKET" "$DRIVER" "$1" >"$WORK/out.$RUN" 2>"$WORK/err.$RUN"
}
graded() { sed -n 's/^graded \([0-9a-f]*\).*/\1/p' "$WORK/out.$RUN"; }
count() { grep -c . || true; }
in_folder() { find "$FOLDER" -maxdepth 1 -name '*.json' | count; }
in_student_spool() { find "$STUDENT_SPOOL" -maxdepth 1 -name '*.json' 2>/dev/null | count; }
in_service_spool() { find "$SPOOL" -maxdepth 1 -name '*.json' | count; }
handed_in() { grep -c "^tamviron-deliver: handed in by $STUDENT " "$WORK"/service.log.* 2>/dev/null | awk -F: '{n += $NF} END {print n + 0}'; }
# A key of each record in the folder, one a line: python3 reads the JSON.
records() { # key
    python3 - "$FOLDER" "$1" <<'PYTHON'
import json, pathlib, sys
for path in sorted(pathlib.Path(sys.argv[1]).glob("*.json")):
    print(json.loads(path.read_text(encoding="utf-8")).get(sys.argv[2]))
PYTHON
}
# A file's bytes handed to the service as a user; prints the answer.
hand() { # user, file
    as_user 30 "the delivery service" "$1" /usr/bin/python3 - "$SOCKET" "$2" <<'PYTHON'
import socket, sys
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.settimeout(20)
s.connect(sys.argv[1])
s.sendall(open(sys.argv[2], "rb").read())
s.shutdown(socket.SHUT_WR)
print(s.makefile("rb").readline().decode().strip())
PYTHON
}
export -f hand
export SOCKET

SERVICES=0
start_service() {
    SERVICES=$((SERVICES + 1))
    rm -f "$SOCKET"
    spawn "$WORK/service.log.$SERVICES" systemd-socket-activate --accept --inetd --listen="$SOCKET" \
        "$SYSCONFIG" "$CONF" setpriv --reuid="$SERVICE_USER" --regid="$SERVICE_USER" --clear-groups -- \
        env -i LANG=C.UTF-8 "$DELIVER" --spool "$SPOOL"
    SERVICE=$SPAWNED
    wait_until 10 test -S "$SOCKET" || { echo "FAIL: the socket $SOCKET did not appear"; exit 1; }
    # As the unit's SocketMode=0666: every program may connect.
    chmod 0666 "$SOCKET"
}
stop_service() {
    kill -TERM "$SERVICE" 2>/dev/null
    wait "$SERVICE" 2>/dev/null
}

echo "--- two tests taken as $STUDENT, handed in to the service"
start_service
drive 2
check "two tests graded" [ "$(graded | count)" = 2 ]
check "two records in the folder" [ "$(in_folder)" = 2 ]
check "nothing waits in the student's spool" [ "$(in_student_spool)" = 0 ]
check "nor in the service's" [ "$(in_service_spool)" = 0 ]
check "each carries the student's account" [ "$(records account | sort -u)" = "$STUDENT" ]
check "and this computer" [ "$(records computer | sort -u)" = "$(hostname)" ]
check "each with the time it arrived" [ "$(records received | grep -c '^20[0-9][0-9]-')" = 2 ]
check "and no doubts" [ "$(records doubts | sort -u)" = '[]' ]
check "a log line for each, naming the program's own id" \
    bash -c "for id in $(graded | tr '\n' ' '); do grep -q \"handed in by $STUDENT .*the program's \$id\" '$WORK'/service.log.*; done"
check "the records are the service's, readable by the folder's group only" \
    bash -c "[ \"\$(stat -c '%U %a' '$FOLDER'/*.json | sort -u)\" = '$SERVICE_USER 640' ]"

echo "--- what the student may do there: nothing"
first=$(find "$FOLDER" -name '*.json' | sort | head -n 1)
check "the student cannot list the folder" bash -c "! as_user $STUDENT ls '$FOLDER' >/dev/null 2>&1"
check "nor read a record" bash -c "! as_user $STUDENT cat '$first' >/dev/null 2>&1"
check "nor place a file there" bash -c "! as_user $STUDENT sh -c 'echo {} >\"\$1\"' _ '$FOLDER/forged.json' 2>/dev/null"
check "nor change a record" bash -c "! as_user $STUDENT sh -c 'echo {} >>\"\$1\"' _ '$first' 2>/dev/null"
check "nor remove one" bash -c "! as_user $STUDENT rm -f '$first' 2>/dev/null && [ -f '$first' ]"
check "nor read the service's spool" bash -c "! as_user $STUDENT ls '$SPOOL' >/dev/null 2>&1"

echo "--- a record that names another account and claims six right answers, two by the key"
python3 - "$first" "$WORK/forged.json" "$OTHER" <("$BANK_EXPORT") <<'PYTHON'
import json, sys
record = json.load(open(sys.argv[1], encoding="utf-8"))
bank = {b["lab"]: b["questions"] for b in json.load(open(sys.argv[4], encoding="utf-8"))["blocks"]}
record.update(account=sys.argv[3], id="0123456789abcdef0123456789abcdef", right=6, wrong=0,
              grade="Отлично", received="1999-01-01T00:00:00+00:00", doubts=[])
for q in record["questions"][2:]:
    work, number = map(int, q["question"].split("."))
    q["answer"] = bank[work][number - 1]["answers"][1]  # a wrong one, marked right
    q["right"] = True
json.dump(record, open(sys.argv[2], "w", encoding="utf-8"), ensure_ascii=False, indent=4)
PYTHON
chmod a+r "$WORK/forged.json"
answer=$(hand "$STUDENT" "$WORK/forged.json")
check "the service takes it: $answer" grep -q '^ok .*\.json$' <<<"$answer"
forged=$FOLDER/${answer#ok }
forged_key() { python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))[sys.argv[2]])' "$forged" "$1"; }
check "delivered under the student's account" [ "$(forged_key account)" = "$STUDENT" ]
check "keeping the account it named as account_claimed" [ "$(forged_key account_claimed)" = "$OTHER" ]
check "with the time the service had it, not the one it brought" [ "$(forged_key received | cut -c1-4)" != 1999 ]
check "marked with its doubts: four answers wrong by the key, marked right" \
    [ "$(forged_key doubts | grep -o 'неверен по ключу банка, а записан верным' | count)" = 4 ]
check "the log names the claimed account and the doubts" \
    grep -q "handed in by $STUDENT .*named the account \"$OTHER\"; does not add up: " "$WORK"/service.log.*

echo "--- the same record handed in again, ended earlier so as to sort first: the first stands"
python3 - "$WORK/forged.json" "$WORK/again.json" <<'PYTHON'
import json, sys
record = json.load(open(sys.argv[1], encoding="utf-8"))
record["ended"] = "2000-01-01T00:00:00+00:00"  # to sort before the first
json.dump(record, open(sys.argv[2], "w", encoding="utf-8"), ensure_ascii=False)
PYTHON
chmod a+r "$WORK/again.json"
before=$(in_folder)
answer=$(hand "$STUDENT" "$WORK/again.json")
check "taken: $answer" grep -q '^ok ' <<<"$answer"
check "but no second file in the folder" [ "$(in_folder)" = "$before" ]
check "nor in the service's spool" [ "$(in_service_spool)" = 0 ]
check "the first one unchanged" [ "$(forged_key ended | cut -c1-4)" != 2000 ]
check "and the log says why" grep -q "${answer#ok } not delivered: $(basename "$forged") holds another test under its id" "$WORK"/service.log.*
answer=$(hand "$OTHER" "$WORK/forged.json")
check "the same record from another account is another record" \
    bash -c "grep -q '^ok ' <<<'$answer' && [ '${answer#ok }' != '$(basename "$forged")' ] && [ \$(find '$FOLDER' -name '*.json' | wc -l) = $((before + 1)) ]"

echo "--- what is not a record"
head -c 70000 /dev/zero | tr '\0' ' ' >"$WORK/large.json"
printf '{"format": 2, "id": ' >"$WORK/broken.json"
chmod a+r "$WORK/large.json" "$WORK/broken.json"
check "over 64 KB: refused" bash -c "hand $STUDENT '$WORK/large.json' | grep -q '^refused larger than 64 KB'"
check "not a whole record: refused" bash -c "hand $STUDENT '$WORK/broken.json' | grep -q '^refused not a record'"
check "each refusal logged" [ "$(cat "$WORK"/service.log.* | grep -c "refused from $STUDENT ")" = 2 ]

echo "--- the service down: the grade shows, the record waits in the student's spool"
stop_service
in_folder_before=$(in_folder)
drive 2
check "two tests graded" [ "$(graded | count)" = 2 ]
check "both wait in the student's spool" [ "$(in_student_spool)" = 2 ]
check "the folder unchanged" [ "$(in_folder)" = "$in_folder_before" ]
check "the reason on standard error" grep -q 'the delivery service did not take' "$WORK/err.$RUN"

echo "--- a service that takes the connection and never answers"
rm -f "$SOCKET"
spawn "$WORK/silent.log" python3 -c '
import socket, sys, time
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.bind(sys.argv[1]); s.listen(8)
import os; os.chmod(sys.argv[1], 0o666)
held = []
for _ in range(60):
    c, _ = s.accept(); held.append(c)
' "$SOCKET"
silent=$SPAWNED
wait_until 10 test -S "$SOCKET"
drive 1
check "the test graded" [ "$(graded | count)" = 1 ]
check "its record waits in the student's spool too" [ "$(in_student_spool)" = 3 ]
kill "$silent" 2>/dev/null
wait "$silent" 2>/dev/null

echo "--- the service back: the next start hands in what waits"
start_service
drive 0
check "the student's spool is empty" [ "$(in_student_spool)" = 0 ]
check "the three records in the folder" [ "$(in_folder)" = $((in_folder_before + 3)) ]
check "under the student's account" [ "$(records account | sort | uniq -c | awk -v s="$STUDENT" '$2 == s {print $1}')" = $((in_folder_before + 3 - 1)) ]
check "one log line for every record the student handed in" [ "$(handed_in)" = $((2 + 1 + 1 + 3)) ]

echo "--- the folder out of reach of the service: its spool keeps the record until --flush"
chmod 0550 "$FOLDER"
before=$(in_folder)
drive 1
check "the test graded" [ "$(graded | count)" = 1 ]
check "the student's spool empty: the service has it" [ "$(in_student_spool)" = 0 ]
check "it waits in the service's spool" [ "$(in_service_spool)" = 1 ]
check "the log says why" grep -q "stays in $SPOOL: " "$WORK/service.log.$SERVICES"
chmod 2750 "$FOLDER"
bounded 30 "tamviron-deliver --flush" "$SYSCONFIG" "$CONF" \
    setpriv --reuid="$SERVICE_USER" --regid="$SERVICE_USER" --clear-groups -- \
    env -i LANG=C.UTF-8 "$DELIVER" --flush --spool "$SPOOL" 2>>"$WORK/flush.log"
check "--flush delivers it" bash -c "[ $(in_service_spool) = 0 ] && [ \$(find '$FOLDER' -name '*.json' | wc -l) = $((before + 1)) ]"
stop_service

echo "--- the teacher reads them"
check "every record in the folder is whole JSON" records id >/dev/null

finish
