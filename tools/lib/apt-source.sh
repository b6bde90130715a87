# Lets apt-get fetch Debian's source packages on a machine whose apt has no
# deb-src lines: a set-up of apt's own in a folder, made from the machine's
# Debian or Ubuntu entries, for the calls that name it; the machine's set-up
# is left alone. Sourced by the tools that build libraries for Windows.
#
#   apt_source_setup FOLDER    fills the array apt_opts and updates the lists
#   apt-get "${apt_opts[@]}" source PACKAGE=VERSION
apt_source_setup() { # folder
    local dir=$1 f
    mkdir -p "$dir/lists/partial" "$dir/sources.list.d"
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] || continue
        sed -n -E 's/^[[:space:]]*deb[[:space:]]+(.*(debian|ubuntu).*)$/deb \1\ndeb-src \1/p' "$f"
    done >"$dir/sources.list"
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        awk 'BEGIN { RS = ""; ORS = "\n\n" }
             /Types:[^\n]*deb/ && /(debian|ubuntu)/ { sub(/Types:[^\n]*/, "Types: deb deb-src"); print }' \
            "$f" >"$dir/sources.list.d/$(basename "$f")"
    done
    apt_opts=(-o "Dir::Etc::SourceList=$dir/sources.list"
              -o "Dir::Etc::SourceParts=$dir/sources.list.d"
              -o "Dir::State::Lists=$dir/lists"
              -o "Dir::Cache::pkgcache=" -o "Dir::Cache::srcpkgcache=" -q)
    apt-get "${apt_opts[@]}" update >&2
}
