#!/usr/bin/env bash
# The harness against servers that stop answering: a compositor that hangs
# at start (the desktop check with standin-compositor), an X server that
# hangs at start, and one that hangs in the middle of a check. Each run must
# fail by itself, well before a bound of its own, with the line that says
# what did not answer and after how long, and leave nothing running. And
# the system configuration a test gives a program (sysconfig.sh).
# Usage: test_harness.sh PROGRAM
set -u
program=${1:?usage: test_harness.sh PROGRAM}
here=$(cd "$(dirname "$0")" && pwd)
tests=$(dirname "$here")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
expect() { # description, command...
    if "${@:2}"; then
        echo "PASS: $1"
    else
        echo "FAIL: $1"
        failed=1
    fi
}

# Runs a command as a case; every process it starts inherits a mark, and
# none may carry it afterwards.
run_case() { # name, bound in seconds, command...
    local name=$1 bound=$2 mark="TAMVIRON_HARNESS_CASE=$$.$RANDOM" start left
    shift 2
    echo "--- $name"
    start=$SECONDS
    env "$mark" timeout -k 5 "$bound" "$@" >"$work/out" 2>&1
    STATUS=$?
    TOOK=$((SECONDS - start))
    sed 's/^/    /' "$work/out"
    sleep 1
    left=$(grep -lz -x -F "$mark" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3 | tr '\n' ' ')
    expect "it fails (status $STATUS)" [ "$STATUS" -ne 0 ]
    expect "by itself, in $TOOK s, well before the bound of $bound s" [ "$STATUS" -ne 124 ]
    expect "nothing it started is running${left:+ (left: $left)}" [ -z "$left" ]
    if [ -n "$left" ]; then
        kill -CONT $left 2>/dev/null
        kill -KILL $left 2>/dev/null
    fi
}
said() { grep -qE "$1" "$work/out"; }

run_case "a compositor whose Xwayland never answers" 150 bash "$tests/desktop/check.sh" "$program" standin
expect "one more start" said '; starting it once more$'
expect "then the line that says what did not answer, and after how long" \
    said '^FAIL: Xwayland of standin on :[0-9]+ did not answer within [0-9]+ s \(xprop\)$'

# An Xvfb that comes up and then answers nothing: the real one, stopped.
mkdir "$work/bin"
cat >"$work/bin/Xvfb" <<STANDIN
#!/usr/bin/env bash
# Xvfb -displayfd 3 ...: the real one on a display of its own, stopped
# before its number is told.
n=90
while [ -e /tmp/.X11-unix/X\$n ] || [ -e /tmp/.X\$n-lock ]; do n=\$((n + 1)); done
shift 2
$(command -v Xvfb) :\$n "\$@" &
trap 'kill -CONT \$!; kill \$!; exit 143' TERM
for _ in \$(seq 200); do [ -S /tmp/.X11-unix/X\$n ] && break; sleep 0.05; done
kill -STOP \$!
echo \$n >&3
exec 3>&-
while :; do sleep 1; done
STANDIN
chmod +x "$work/bin/Xvfb"
run_case "an X server that never answers" 60 env PATH="$work/bin:$PATH" TAMVIRON_LIMIT_DISPLAY_START=3 \
    bash -c "source '$tests/x11/lib.sh' '$program' '$program'; start_display; echo 'not reached'"
expect "one more start" said '^Xvfb on :[0-9]+ did not answer within 3 s \(xprop\); starting it once more$'
expect "then the line" said '^FAIL: Xvfb on :[0-9]+ did not answer within 3 s \(xprop\)$'
expect "and the script went no further" eval '! said "not reached"'

run_case "an X server that stops answering in the middle of a check" 60 \
    bash -c "source '$tests/x11/lib.sh' '$program' '$program'; start_display
             kill -STOP \$(head -n 1 \"\$WORK/pids\")
             check 'the window manager is there' bash -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q window'
             echo 'not reached'"
expect "the line" said '^FAIL: Xvfb on :[0-9]+ did not answer within [0-9]+ s \(xprop\)$'
expect "and the script went no further" eval '! said "not reached"'

# The system's configuration given to a command: it alone in /etc/xdg, for
# the command only; the same after dropping to another user.
echo "--- a system configuration in a mount namespace of its own"
printf '[journal]\nfolder=/srv/j\n' >"$work/tamviron.conf"
before=$(ls -A /etc/xdg 2>/dev/null)
seen=$(timeout 30 "$here/sysconfig.sh" "$work/tamviron.conf" sh -c 'ls -A /etc/xdg; cat /etc/xdg/tamviron/tamviron.conf')
status=$?
if [ "$status" -eq 77 ]; then
    echo "SKIP: no mount namespace here"
else
    expect "the command sees its file and nothing else there" \
        [ "$seen" = "$(printf 'tamviron\n[journal]\nfolder=/srv/j')" ]
    expect "none: an empty /etc/xdg" [ -z "$(timeout 30 "$here/sysconfig.sh" - ls -A /etc/xdg)" ]
    expect "the machine's own /etc/xdg as it was" [ "$(ls -A /etc/xdg 2>/dev/null)" = "$before" ]
    if [ "$(id -u)" -eq 0 ] && id nobody >/dev/null 2>&1; then
        expect "kept by a command that drops to another user" \
            [ "$(timeout 30 "$here/sysconfig.sh" "$work/tamviron.conf" setpriv --reuid=nobody \
                --regid=nogroup --clear-groups cat /etc/xdg/tamviron/tamviron.conf)" = "$(cat "$work/tamviron.conf")" ]
    fi
    expect "the command's own status" eval '! timeout 30 "$here/sysconfig.sh" - sh -c "exit 3"'
fi

exit "$failed"
