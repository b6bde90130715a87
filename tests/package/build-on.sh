#!/usr/bin/env bash
# Builds the program and its Debian package on another Debian release with
# that release's own compiler, CMake and Qt: a fresh minimal root, the
# source's files copied in, `make package` run there as a user of that
# release would. The package goes to OUTDIR.
# Usage: tests/package/build-on.sh SUITE OUTDIR
# Needs root, debootstrap, git and Debian's mirror. The base system is kept
# for a week in PACKAGE_CACHE/debootstrap-SUITE.tgz, the packages apt fetches
# in PACKAGE_CACHE/apt-SUITE/ (PACKAGE_CACHE is OUTDIR unless named).
set -u
source "$(dirname "$0")/root.sh"

inside() {
    local source=$1 root=$2 cache=$3 archives=$4 out=$5
    TALLY=$6
    LOG=$root.log
    write_tally() { echo "$PASSED $FAILED" >"$TALLY"; }
    at_exit write_tally

    make_root "$root" "$cache" "$archives" || return

    # The files git knows of, as they are in the working tree.
    mkdir "$root/src"
    git -C "$source" ls-files -z --cached --others --exclude-standard \
        | (cd "$source" && tar --null -T - --ignore-failed-read -cf -) | tar -xf - -C "$root/src"
    check "make package on $SUITE" \
        logged in_root "$root" bash -c "cd /src && tools/setup build && make package${JOBS:+ JOBS=$JOBS}" \
        || {
            tail -n 40 "$LOG"
            # CPack builds everything before it installs, and logs that apart.
            tail -n 80 "$root"/src/build/_CPack_Packages/*/DEB/PreinstallOutput.log 2>/dev/null
            return
        }
    echo "    with $(in_root "$root" g++ --version | head -n 1), $(in_root "$root" cmake --version | head -n 1)," \
        "$(grep -o 'Building with Qt .*' "$LOG" | tail -n 1 | sed 's/Building with //')"
    # Another release's compiler and Qt may warn where ours does not: shown, not failed.
    local warnings
    warnings=$(grep -c ': warning: ' "$LOG")
    echo "    compiler warnings: $warnings"
    if [ "$warnings" -gt 0 ]; then
        grep ': warning: ' "$LOG" | sed 's|^/src/||' | sort -u | head -n 10 | sed 's/^/      /'
    fi

    local deb
    deb=$(ls -t "$root"/src/build/tamviron_*.deb 2>/dev/null | head -n 1)
    check "it made a package" [ -n "$deb" ] || return
    mkdir -p "$out"
    cp "$deb" "$out/"
    echo "    $(basename "$deb"): Depends: $(dpkg-deb -f "$deb" Depends)"
    # Built against the Qt it has, it must ask for that Qt.
    local qt
    qt=$(grep -o 'Building with Qt [0-9]' "$LOG" | tail -n 1 | grep -o '[0-9]$')
    check "it depends on that release's Qt $qt" \
        bash -c "dpkg-deb -f '$deb' Depends | grep -q 'libqt${qt}widgets${qt}'"
}

if [ "${1:-}" = --inside ]; then
    shift
    inside "$@"
    exit 0
fi

export SUITE=${1:?usage: build-on.sh SUITE OUTDIR}
out=$(realpath -m "${2:?usage: build-on.sh SUITE OUTDIR}")
[ "$(id -u)" -eq 0 ] || { echo "build-on.sh needs root (debootstrap, chroot, mounts)"; exit 1; }
source=$(realpath "$(dirname "$0")/../..")
mkdir -p "$out"
cache=${PACKAGE_CACHE:-$out}
root=$(mktemp -d "$out/build-root.XXXXXX")
tally=$root.tally
# Outside the namespace its mounts do not exist: what is removed is the root alone.
remove_root() { rm -rf --one-file-system "$root" "$root".*; }
at_exit remove_root
echo "0 1" >"$tally"
rm -f "$out"/tamviron_*.deb
# The script inside keeps a work folder of its own: it removes it at its end.
WORK= unshare --mount --propagation private bash "$0" --inside "$source" "$root" \
    "$cache/debootstrap-$SUITE.tgz" "$(archives_for "$cache/apt-$SUITE")" "$out" "$tally"
read -r PASSED FAILED <"$tally"
rm -rf --one-file-system "$root" "$root".*
check "the root is removed" [ ! -e "$root" ]
echo "build-$SUITE: $PASSED passed, $FAILED failed"
[ "$FAILED" -eq 0 ]
