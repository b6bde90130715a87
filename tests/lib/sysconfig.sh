#!/usr/bin/env bash
# Runs a command with CONF as the system's configuration of the journal,
# and no other: the program reads only /etc/xdg/tamviron/tamviron.conf and
# the build's own system folder (TAMVIRON_SYSCONF_XDG, from CMake), which a
# test cannot write. In a mount namespace of the command's own, each of
# those folders is hidden under an empty tmpfs, and CONF is copied into
# /etc/xdg/tamviron there; the machine's own files stay as they are. The
# machine's delivery service, if any, is hidden the same way.
#
# Usage: sysconfig.sh CONF COMMAND...   CONF "-": no configuration at all.
# As root a mount namespace; as a user a user namespace with one; where
# neither can be made, exit 77 (a skip) with why. The namespace is made
# first: a command that drops to another user (setpriv) keeps it.
# The command keeps this script's process: exec all the way.
set -u
conf=${1:?usage: sysconfig.sh CONF COMMAND...}
shift
[ $# -gt 0 ] || { echo "usage: sysconfig.sh CONF COMMAND..." >&2; exit 2; }
if [ "$conf" != - ] && [ ! -r "$conf" ]; then
    echo "sysconfig.sh: $conf cannot be read" >&2
    exit 2
fi
if [ -z "${SYSCONFIG_INSIDE:-}" ]; then
    if [ "$(id -u)" -eq 0 ]; then
        namespace=(unshare --mount --propagation private)
    elif unshare --user --map-root-user --mount true 2>/dev/null; then
        namespace=(unshare --user --map-root-user --mount --propagation private)
    else
        echo "SKIP: neither root nor user namespaces here: no mount namespace to give the" \
            "program its system configuration in" >&2
        exit 77
    fi
    SYSCONFIG_INSIDE=1 exec "${namespace[@]}" bash "${BASH_SOURCE[0]}" "$conf" "$@"
fi
unset SYSCONFIG_INSIDE
hidden=()
for dir in /etc/xdg ${TAMVIRON_SYSCONF_XDG:-}; do
    dir=$(realpath -m "$dir")
    [ -d "$dir" ] || continue
    [[ " ${hidden[*]} " == *" $dir "* ]] && continue
    mount -t tmpfs -o mode=0755,size=1m tamviron-sysconfig "$dir" || exit 1
    hidden+=("$dir")
done
# A delivery service installed on this machine gets none of the tests'
# records: its socket's folder is hidden too.
if [ -d /run/tamviron ]; then
    mount -t tmpfs -o mode=0755,size=1m tamviron-sysconfig /run/tamviron || exit 1
fi
if [ "$conf" != - ]; then
    if [ ! -d /etc/xdg ]; then
        echo "sysconfig.sh: there is no /etc/xdg to put the configuration in" >&2
        exit 1
    fi
    mkdir -p /etc/xdg/tamviron
    cp "$conf" /etc/xdg/tamviron/tamviron.conf
    chmod 0644 /etc/xdg/tamviron/tamviron.conf
fi
exec "$@"
