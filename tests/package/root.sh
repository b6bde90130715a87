# Shared by the package checks: a minimal Debian root made with debootstrap,
# used inside a mount namespace of the caller's own, and a tally of checks
# (tests/lib/harness.sh). Every command that runs in the root, and
# debootstrap itself, has the time limit LIMIT_ROOT_CALL.
# Sourced; MIRROR and SUITE set by the caller.
MIRROR=${MIRROR:-http://deb.debian.org/debian}
source "$(dirname "${BASH_SOURCE[0]}")/../lib/harness.sh"

# Unpacks a fresh minimal $SUITE into $1 and readies it for apt-get: the base
# system is downloaded once a week into the tarball $2; the packages apt-get
# fetches are kept in the folder $3 from one run to the next. The installed
# base system is kept too (beside $2, as long as $2): the second root of a
# release is a copy of it, not installed again. Output goes to $LOG. Needs
# the private mount namespace: it mounts inside the root.
make_root() {
    local root=$1 cache=$2 archives=$3
    local base=${cache%.tgz}.base.tar
    if [ -z "$(find "$cache" -mtime -7 2>/dev/null)" ]; then
        echo "downloading a minimal $SUITE into $cache"
        rm -rf "$root.download" "$base"
        bounded "$LIMIT_ROOT_CALL" "debootstrap of $SUITE" \
            debootstrap --variant=minbase --make-tarball="$cache.new" "$SUITE" "$root.download" "$MIRROR" \
            >>"$LOG" 2>&1 && mv "$cache.new" "$cache"
        rm -rf --one-file-system "$root.download" "$cache.new"
    fi
    if [ -f "$base" ] && [ "$base" -nt "$cache" ]; then
        check "a fresh minimal $SUITE (the base system installed before)" \
            tar -xpf "$base" -C "$root" || return 1
    else
        check "debootstrap --variant=minbase $SUITE" \
            logged bounded "$LIMIT_ROOT_CALL" "debootstrap of $SUITE" \
            debootstrap --variant=minbase --unpack-tarball="$cache" "$SUITE" "$root" "$MIRROR" \
            || { tail -n 20 "$LOG"; return 1; }
        # A root lives for one check: dpkg need not wait for the disk, and
        # no manual page index is wanted.
        echo force-unsafe-io >"$root/etc/dpkg/dpkg.cfg.d/unsafe-io"
        echo 'man-db man-db/auto-update boolean false' | chroot "$root" debconf-set-selections
        tar -cpf "$base.new" -C "$root" . && mv "$base.new" "$base"
    fi

    mount -t proc proc "$root/proc"
    mount -t tmpfs tmpfs "$root/dev/shm"
    mkdir -p "$archives/partial"
    mount --bind "$archives" "$root/var/cache/apt/archives"
    cp /etc/resolv.conf "$root/etc/resolv.conf"
    cat >"$root/etc/apt/sources.list" <<SOURCES
deb $MIRROR $SUITE main
deb $MIRROR $SUITE-updates main
deb http://deb.debian.org/debian-security $SUITE-security main
SOURCES
    # Nothing the packages bring may start a service here.
    printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
    chmod 755 "$root/usr/sbin/policy-rc.d"
    check "apt-get update" logged in_root "$root" apt-get update -q || { tail -n 20 "$LOG"; return 1; }
}

logged() { "$@" >>"$LOG" 2>&1; }

# Where a root of $SUITE keeps what apt-get fetches: the host's own archive
# when the host is that release (what it fetched is not fetched again),
# otherwise the folder named.
archives_for() { # folder
    local codename
    codename=$(. /etc/os-release 2>/dev/null && echo "${VERSION_CODENAME:-}")
    if [ "$codename" = "$SUITE" ] && [ -d /var/cache/apt/archives ]; then
        echo /var/cache/apt/archives
    else
        echo "$1"
    fi
}

in_root() { # root, then a command run there with a clean environment
    local root=$1
    shift
    bounded "$LIMIT_ROOT_CALL" "the $SUITE root" chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
        DEBIAN_FRONTEND=noninteractive "$@"
}
