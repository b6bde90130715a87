#!/usr/bin/env bash
# Installs the package on a fresh, minimal Debian root and takes it away again:
# apt-get must bring everything the program needs, the program must show its
# window there, and apt-get remove must leave none of the package's files.
# The root lives in build/ inside a mount namespace of its own, so that no
# mount can outlive the check; the X server runs outside the root and only
# its socket is bound in, so that the root holds only what the package pulled.
# Usage: tests/package/clean-install.sh PACKAGE.deb [SUITE]
# SUITE is the Debian release the package was built for, bookworm unless
# named. Needs root, debootstrap and Debian's mirror. The downloaded base
# system is kept for a week in debootstrap-SUITE.tgz, the packages apt fetches
# in apt-SUITE/, both in PACKAGE_CACHE (the package's folder unless named); a
# screenshot of the installed program goes to clean-install-SUITE.png beside
# the package.
set -u
source "$(dirname "$0")/root.sh"

# Inside the private mount namespace: everything that touches the root.
inside() {
    local deb=$1 root=$2 cache=$3 archives=$4
    TALLY=$5
    LOG=$root.log
    PIDS=()
    local name
    name=$(basename "$deb")
    trap 'kill "${PIDS[@]}" 2>/dev/null; wait "${PIDS[@]}" 2>/dev/null; echo "$PASSED $FAILED" >"$TALLY"' EXIT

    make_root "$root" "$cache" "$archives" || return

    cp "$deb" "$root/tmp/$name"
    if ! in_root "$root" apt-get install -y -q --no-install-recommends "/tmp/$name" >"$root.install" 2>&1; then
        tail -n 20 "$root.install"
    fi
    check "apt-get install ./$name with its dependencies alone" \
        bash -c "chroot '$root' dpkg-query -W -f='\${Status}' tamviron | grep -q 'install ok installed'"
    echo "    $(grep -E '^[0-9]+ upgraded' "$root.install")"
    in_root "$root" dpkg-query -L tamviron >"$root.files"

    # An X server outside the root, its socket bound in.
    mkfifo "$root.displayfd"
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$root.displayfd" >/dev/null 2>&1 &
    PIDS+=($!)
    local number
    read -r -t 20 number <"$root.displayfd" || { check "Xvfb starts" false; return; }
    mkdir -p "$root/tmp/.X11-unix"
    check "the X server's socket is bound into the root" \
        mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix" || return
    export DISPLAY=":$number"

    chroot "$root" env -i DISPLAY="$DISPLAY" HOME=/root LANG=C.UTF-8 /usr/bin/tamviron \
        >"$root.program" 2>&1 &
    local program=$!
    PIDS+=("$program")
    program_window() {
        local w
        for w in $(xwininfo -root -children | awk '/^ +0x/ {print $1}'); do
            xprop -id "$w" WM_CLASS 2>/dev/null | grep -q '"tamviron"' \
                && xwininfo -id "$w" | grep -q IsViewable && return 0
        done
        return 1
    }
    check "the installed program maps its window" wait_until 30 program_window \
        || cat "$root.program"
    check "and is still running" kill -0 "$program"
    if command -v import >/dev/null; then
        import -window root "$(dirname "$root")/clean-install-$SUITE.png" 2>/dev/null
    fi
    kill "$program"
    wait "$program" 2>/dev/null

    check "apt-get remove tamviron" logged in_root "$root" apt-get remove -y -q tamviron
    # With no conffiles, removing leaves nothing for a purge: dpkg forgets the package.
    check "dpkg has forgotten it" \
        bash -c "[ -z \"\$(chroot '$root' dpkg-query -W -f='\${db:Status-Status}' tamviron 2>/dev/null | grep -v not-installed)\" ]"
    local path left=()
    while read -r path; do
        [ "$path" = "/." ] && continue
        if [ -d "$root$path" ] && [ ! -L "$root$path" ]; then
            # A directory may stay while another package keeps it.
            in_root "$root" dpkg-query -S "$path" >/dev/null 2>&1 || left+=("$path/")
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
trap 'rm -rf --one-file-system "$root" "$root".*' EXIT
echo "0 1" >"$tally"
unshare --mount --propagation private bash "$0" --inside "$deb" "$root" \
    "$cache/debootstrap-$SUITE.tgz" "$cache/apt-$SUITE" "$tally"
read -r PASSED FAILED <"$tally"
rm -rf --one-file-system "$root" "$root".*
check "the root is removed" [ ! -e "$root" ]
echo "$SUITE: $PASSED passed, $FAILED failed"
[ "$FAILED" -eq 0 ]
