#!/usr/bin/env bash
# Installs the package on a fresh, minimal Debian root and takes it away again:
# apt-get must bring everything both programs need, the quiz and the journal
# window must each show their window there, the journal's command line must
# write its files without a display, and apt-get remove must leave none of
# the package's files.
# The root lives in build/ inside a mount namespace of its own, so that no
# mount can outlive the check; the X server runs outside the root and only
# its socket is bound in, so that the root holds only what the package pulled.
# Usage: tests/package/clean-install.sh PACKAGE.deb [SUITE]
# SUITE is the Debian release the package was built for, bookworm unless
# named. Needs root, debootstrap and Debian's mirror. The downloaded base
# system is kept for a week in debootstrap-SUITE.tgz, the packages apt fetches
# in apt-SUITE/, both in PACKAGE_CACHE (the package's folder unless named);
# screenshots of the installed programs go to clean-install-SUITE.png and
# clean-install-journal-SUITE.png beside the package.
set -u
source "$(dirname "$0")/root.sh"
source "$(dirname "$0")/../lib/buses.sh"
source "$(dirname "$0")/../lib/display.sh"

# Inside the private mount namespace: everything that touches the root.
inside() {
    local deb=$1 root=$2 cache=$3 archives=$4
    TALLY=$5
    LOG=$root.log
    local name
    name=$(basename "$deb")
    write_tally() { echo "$PASSED $FAILED" >"$TALLY"; }
    at_exit write_tally

    make_root "$root" "$cache" "$archives" || return

    cp "$deb" "$root/tmp/$name"
    if ! in_root "$root" apt-get install -y -q --no-install-recommends "/tmp/$name" >"$root.install" 2>&1; then
        tail -n 20 "$root.install"
    fi
    check "apt-get install ./$name with its dependencies alone" \
        bash -c "chroot '$root' dpkg-query -W -f='\${Status}' tamviron | grep -q 'install ok installed'"
    echo "    $(grep -E '^[0-9]+ upgraded' "$root.install")"
    in_root "$root" dpkg-query -L tamviron >"$root.files"
    # The removal below is checked path by path from this list.
    local path missing=()
    for path in /usr/bin/tamviron /usr/bin/tamviron-journal /usr/share/man/man1/tamviron-journal.1.gz \
        /usr/share/icons/hicolor/scalable/apps/tamviron-journal.svg \
        /usr/share/icons/hicolor/48x48/apps/tamviron-journal.png; do
        grep -qx "$path" "$root.files" && [ -e "$root$path" ] || missing+=("$path")
    done
    grep -l '^Exec=tamviron-journal' "$root"/usr/share/applications/*.desktop >/dev/null 2>&1 \
        || missing+=("the journal window's desktop entry")
    grep -l '<binary>tamviron-journal</binary>' "$root"/usr/share/metainfo/*.xml >/dev/null 2>&1 \
        || missing+=("the journal window's AppStream metadata")
    check "both programs' files are installed" [ ${#missing[@]} -eq 0 ] \
        || printf '    missing: %s\n' "${missing[@]}"

    # An X server outside the root, its socket bound in.
    start_display none
    mkdir -p "$root/tmp/.X11-unix"
    check "the X server's socket is bound into the root" \
        mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix" || return

    program_window() { # the window's class
        local w
        for w in $(xwininfo -root -children | awk '/^ +0x/ {print $1}'); do
            xprop -id "$w" WM_CLASS 2>/dev/null | grep -q "\"$1\"" \
                && xwininfo -id "$w" | grep -q IsViewable && return 0
        done
        return 1
    }
    # Each program in turn: its window mapped, a screenshot, and its end.
    shows_window() { # what, window class, screenshot, program and its arguments
        local what=$1 class=$2 shot=$3
        shift 3
        spawn "$root.program" chroot "$root" env -i DISPLAY="$DISPLAY" HOME=/root LANG=C.UTF-8 "$@"
        local program=$SPAWNED
        check "the installed $what maps its window" wait_until 30 program_window "$class" \
            || cat "$root.program"
        check "and is still running" kill -0 "$program"
        if type -P import >/dev/null; then
            import -window root "$(dirname "$root")/$shot" 2>/dev/null
        fi
        kill "$program"
        wait "$program" 2>/dev/null
    }
    shows_window program tamviron "clean-install-$SUITE.png" /usr/bin/tamviron
    mkdir -p "$root/tmp/journal"
    shows_window "journal window" tamviron-journal "clean-install-journal-$SUITE.png" \
        /usr/bin/tamviron-journal /tmp/journal
    # Its command line as a script on a server runs it: no display.
    check "the journal's --csv on an empty folder prints the header line" \
        bash -c "bounded 60 'tamviron-journal --csv in the root' chroot '$root' env -i HOME=/root LANG=C.UTF-8 \
                     /usr/bin/tamviron-journal --csv /tmp/journal | head -n 1 | grep -q 'Начало;'"
    check "and its --pdf writes a PDF" \
        bash -c "bounded 60 'tamviron-journal --pdf in the root' chroot '$root' env -i HOME=/root LANG=C.UTF-8 \
                     /usr/bin/tamviron-journal --pdf /tmp/empty.pdf /tmp/journal &&
                 head -c 5 '$root/tmp/empty.pdf' | grep -q '^%PDF-'"

    # An administrator's journal settings survive an upgrade and a removal;
    # a purge takes them.
    local conf=$root/etc/xdg/tamviron/tamviron.conf
    echo 'folder=/srv/journal' >>"$conf"
    reinstalled_keeping() {
        logged in_root "$root" apt-get install -y -q --reinstall "/tmp/$name" \
            && grep -qx 'folder=/srv/journal' "$conf"
    }
    check "apt-get install again (an upgrade) keeps the administrator's setting" reinstalled_keeping

    # The delivery service as the package sets it up, and a test handed in
    # through it by a student, who can then do nothing to the record. No
    # systemd runs in the root: its socket is started as the unit would
    # have it, with the release's own systemd-socket-activate.
    check "the service's system user" bash -c "chroot '$root' getent passwd tamviron | grep -q ':/usr/sbin/nologin$'"
    # Names as the root has them.
    in_stat() { chroot "$root" stat -c "$1" "$2" 2>/dev/null; }
    check "its spool, /var/spool/tamviron, its own and closed to others" \
        [ "$(in_stat '%U %a' /var/spool/tamviron)" = "tamviron 700" ]
    check "its socket and timer enabled" \
        bash -c "[ -L '$root/etc/systemd/system/sockets.target.wants/tamviron-deliver.socket' ] &&
                 [ -L '$root/etc/systemd/system/timers.target.wants/tamviron-deliver-flush.timer' ]"
    check "the release's systemd installed beside it" \
        logged in_root "$root" apt-get install -y -q --no-install-recommends systemd util-linux
    local units=(tamviron-deliver.socket tamviron-deliver@.service tamviron-deliver-flush.service
                 tamviron-deliver-flush.timer)
    # Its manager wants to know its cgroup: the system's, read-only.
    mount --rbind /sys "$root/sys" && mount --make-rslave "$root/sys"
    verified() {
        local said
        said=$(bounded 60 "systemd-analyze verify" chroot "$root" systemd-analyze verify \
            "${units[@]/#//usr/lib/systemd/system/}" 2>&1)
        [ -z "$said" ] || { sed 's/^/    /' <<<"$said"; return 1; }
    }
    check "systemd-analyze verify: the units as this release's systemd reads them" verified
    printf 'student=account\n' >>"$conf"
    in_root "$root" groupadd teachers
    in_root "$root" useradd --create-home --shell /bin/sh student
    in_root "$root" install -d -m 2770 -o tamviron -g teachers /srv/journal
    # The root's top folder is the test's temporary one: others may enter it, as /.
    chmod 0755 "$root"
    mkdir -p "$root/run/tamviron"
    spawn "$root.deliver" chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
        systemd-socket-activate --accept --inetd --listen=/run/tamviron/deliver.socket \
        setpriv --reuid=tamviron --regid=tamviron --clear-groups -- /usr/libexec/tamviron-deliver
    local service=$SPAWNED
    check "the socket listens" wait_until 20 test -S "$root/run/tamviron/deliver.socket" || cat "$root.deliver"
    chmod 0666 "$root/run/tamviron/deliver.socket"
    spawn "$root.student" chroot "$root" setpriv --reuid=student --regid=student --init-groups -- \
        env -i DISPLAY="$DISPLAY" HOME=/home/student LANG=C.UTF-8 /usr/bin/tamviron
    local program=$SPAWNED
    check "the student's program maps its window" wait_until 30 program_window tamviron
    # Work 9 on the fifth button, then each question answered with Enter.
    xdotool mousemove 400 300
    xdotool key Down Down Down Down Return
    sleep 1
    local k
    for k in 1 2 3 4 5 6; do
        xdotool key Return
        sleep 0.5
    done
    delivered() { ls "$root"/srv/journal/*.json >/dev/null 2>&1; }
    check "the test reached the folder through the service" wait_until 20 delivered \
        || { cat "$root.student" "$root.deliver"; ls -la "$root/home/student/.local/share/tamviron/journal" 2>&1; }
    local record
    record=$(ls "$root"/srv/journal/*.json 2>/dev/null | head -n 1)
    record=/srv/journal/${record##*/}
    stamped() {
        local text
        text=$(tr -d ' \n' <"$root$record")
        grep -q '"account":"student"' <<<"$text" && grep -q '"received":"20' <<<"$text" \
            && grep -qF '"doubts":[]' <<<"$text"
    }
    check "stamped with the student's account, its arrival and no doubts" stamped
    check "the service's, for the teachers' group" [ "$(in_stat '%U %G %a' "$record")" = "tamviron teachers 640" ]
    check "logged: the account, the record, the work and the grade" \
        grep -q "^tamviron-deliver: handed in by student .*work 9, " "$root.deliver"
    as_student() { chroot "$root" setpriv --reuid=student --regid=student --init-groups -- "$@" 2>/dev/null; }
    check "the student cannot read the record" eval "! as_student cat '$record' >/dev/null"
    check "nor change it" eval "! as_student sh -c 'echo >>$record'"
    check "nor remove it" eval "! as_student rm -f '$record' && [ -f '$root$record' ]"
    check "nor place a record beside it" eval "! as_student sh -c 'echo {} >/srv/journal/forged.json'"
    check "nor read the service's spool" eval "! as_student ls /var/spool/tamviron >/dev/null"
    kill "$program" "$service" 2>/dev/null
    wait "$program" "$service" 2>/dev/null
    check "apt-get remove tamviron" logged in_root "$root" apt-get remove -y -q tamviron
    check "the configuration stays after a removal" grep -qx 'folder=/srv/journal' "$conf"
    check "apt-get purge tamviron" logged in_root "$root" apt-get purge -y -q tamviron
    check "dpkg has forgotten it" \
        bash -c "[ -z \"\$(chroot '$root' dpkg-query -W -f='\${db:Status-Status}' tamviron 2>/dev/null | grep -v not-installed)\" ]"
    check "and the configuration is gone" [ ! -e "$conf" ]
    check "and the service's spool" [ ! -e "$root/var/spool/tamviron" ]
    kept_by_another() { # directory
        local top=${1#/usr/}
        top=${top%%/*}
        in_root "$root" dpkg-query -S "$1" >/dev/null 2>&1 \
            || { [ "${1#/usr/}" != "$1" ] && [ -L "$root/$top" ] \
                 && in_root "$root" dpkg-query -S "/${1#/usr/}" >/dev/null 2>&1; }
    }
    local path left=()
    while read -r path; do
        [ "$path" = "/." ] && continue
        if [ -d "$root$path" ] && [ ! -L "$root$path" ]; then
            # A directory may stay while another package keeps it, under its
            # own name or, on a merged /usr, under the name without /usr.
            kept_by_another "$path" || left+=("$path/")
        elif [ -e "$root$path" ] || [ -L "$root$path" ]; then
            left+=("$path")
        fi
    done <"$root.files"
    check "no file of the package is left ($(wc -l <"$root.files") paths checked)" [ ${#left[@]} -eq 0 ] \
        || printf '    left: %s\n' "${left[@]}"
}

if [ "${1:-}" = --inside ]; then
    shift
    inside "$@"
    exit 0
fi

deb=$(realpath "${1:?usage: clean-install.sh PACKAGE.deb [SUITE]}")
export SUITE=${2:-bookworm}
[ "$(id -u)" -eq 0 ] || { echo "clean-install.sh needs root (debootstrap, chroot, mounts)"; exit 1; }
build=$(dirname "$deb")
root=$(mktemp -d "$build/clean-root.XXXXXX")
cache=${PACKAGE_CACHE:-$build}
tally=$root.tally
# Outside the namespace its mounts do not exist: what is removed is the root alone.
remove_root() { rm -rf --one-file-system "$root" "$root".*; }
at_exit remove_root
echo "0 1" >"$tally"
# The script inside keeps a work folder of its own: it removes it at its end.
WORK= unshare --mount --propagation private bash "$0" --inside "$deb" "$root" \
    "$cache/debootstrap-$SUITE.tgz" "$(archives_for "$cache/apt-$SUITE")" "$tally"
read -r PASSED FAILED <"$tally"
rm -rf --one-file-system "$root" "$root".*
check "the root is removed" [ ! -e "$root" ]
echo "$SUITE: $PASSED passed, $FAILED failed"
[ "$FAILED" -eq 0 ]
