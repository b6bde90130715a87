# Shared by the package checks: a minimal Debian root made with debootstrap,
# used inside a mount namespace of the caller's own, and a tally of checks.
# Sourced; MIRROR and SUITE set by the caller.
MIRROR=${MIRROR:-http://deb.debian.org/debian}

PASSED=0
FAILED=0
check() { # description, then a command that must succeed
    local what=$1
    shift
    if "$@"; then
        PASSED=$((PASSED + 1))
        echo "PASS: $what"
    else
        FAILED=$((FAILED + 1))
        echo "FAIL: $what"
        return 1
    fi
}
wait_until() { # seconds, then a command; polls every 100 ms
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        [ "$SECONDS" -ge "$deadline" ] && return 1
        sleep 0.1
    done
}

# Unpacks a fresh minimal $SUITE into $1 and readies it for apt-get: the base
# system is downloaded once a week into the tarball $2; the packages apt-get
# fetches are kept in the folder $3 from one run to the next. Output goes to
# $LOG. Needs the private mount namespace: it mounts inside the root.
make_root() {
    local root=$1 cache=$2 archives=$3
    if [ -z "$(find "$cache" -mtime -7 2>/dev/null)" ]; then
        echo "downloading a minimal $SUITE into $cache"
        rm -rf "$root.download"
        debootstrap --variant=minbase --make-tarball="$cache.new" "$SUITE" "$root.download" "$MIRROR" \
            >>"$LOG" 2>&1 && mv "$cache.new" "$cache"
        rm -rf --one-file-system "$root.download" "$cache.new"
    fi
    check "debootstrap --variant=minbase $SUITE" \
        logged debootstrap --variant=minbase --unpack-tarball="$cache" "$SUITE" "$root" "$MIRROR" \
        || { tail -n 20 "$LOG"; return 1; }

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

in_root() { # root, then a command run there with a clean environment
    local root=$1
    shift
    chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
        DEBIAN_FRONTEND=noninteractive "$@"
}
