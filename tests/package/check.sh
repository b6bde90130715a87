#!/usr/bin/env bash
# Checks one side of the Debian package, each with its ecosystem's own tool.
# The package holds two programs, the quiz and the teacher's journal window,
# each with its own desktop entry, AppStream metadata, icons and manual page.
# Usage: check.sh depends|lintian|desktop|appstream|contents|runs DEB APP_ID VERSION QT JOURNAL_APP_ID
part=${1:?part}
DEB=${2:?package}
APP_ID=${3:?desktop and AppStream id}
VERSION=${4:?version}
QT=${5:?Qt major version}
JOURNAL_APP_ID=${6:?desktop and AppStream id of the journal window}
source "$(dirname "$0")/../x11/lib.sh" tamviron none
SOURCE=$(cd "$(dirname "$0")/../.." && pwd)
ROOT=$WORK/root
dpkg-deb -x "$DEB" "$ROOT" || { echo "cannot unpack $DEB"; exit 1; }
DESKTOP=$ROOT/usr/share/applications/$APP_ID.desktop
METAINFO=$ROOT/usr/share/metainfo/$APP_ID.metainfo.xml
JOURNAL=$ROOT/usr/bin/tamviron-journal
JOURNAL_DESKTOP=$ROOT/usr/share/applications/$JOURNAL_APP_ID.desktop
JOURNAL_METAINFO=$ROOT/usr/share/metainfo/$JOURNAL_APP_ID.metainfo.xml

field() { dpkg-deb -f "$DEB" "$1"; }
depends_on() { field Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//' | grep -qx "$1"; }
depends_on_any() { field Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//' | grep -qxE "$1"; } # a regex
desktop_key() { sed -n "s/^$1=//p" "${2:-$DESKTOP}"; } # key, entry (the quiz's unless named)
# A manual page as read at a terminal.
man_text() { MANWIDTH=200 bounded 30 "man" man -l "$1" 2>/dev/null; }
# Runs a validator, shows what it said, and fails on errors and warnings.
quiet_validator() {
    local out status
    out=$("$@" 2>&1)
    status=$?
    [ -n "$out" ] && sed 's/^/    /' <<<"$out"
    [ $status -eq 0 ] && ! grep -qE '^ *[EW]: ' <<<"$out"
}
png_size() { file "$1" | grep -o '[0-9]* x [0-9]*'; }

case $part in
depends)
    echo "Depends: $(field Depends)"
    check "Qt $QT widgets library" depends_on "libqt${QT}widgets$QT"
    check "Qt $QT GUI library, which carries the X11 platform plugin" depends_on "libqt${QT}gui$QT"
    check "Qt $QT print support, which the journal window prints its sheets with" \
        depends_on "libqt${QT}printsupport$QT"
    check "the fonts the layout is measured with" depends_on fonts-liberation2
    check "the C++ library, found from the binary" depends_on libstdc++6
    # Its run-time package is named by the library's ABI: libxlsxwriter4 in
    # Debian 12, libxlsxwriter8 in 13.
    if nm -D --undefined-only "$JOURNAL" 2>/dev/null | grep -q ' workbook_new_opt$'; then
        check "libxlsxwriter, which the journal window writes XLSX with" \
            depends_on_any 'libxlsxwriter[0-9][0-9a-z]*'
    else
        echo "tamviron-journal does not call libxlsxwriter: no dependency on it checked"
    fi
    check "version $VERSION" [ "$(field Version)" = "$VERSION" ]
    check "section education" [ "$(field Section)" = education ]
    check "priority optional" [ "$(field Priority)" = optional ]
    check "the maintainer is the project" bash -c "dpkg-deb -f '$DEB' Maintainer | grep -q '^Tamviron developers <'"
    check "file name from name, version and architecture" \
        [ "$(basename "$DEB")" = "tamviron_${VERSION}_$(field Architecture).deb" ]
    ;;
lintian)
    check "lintian finds no error and no warning" \
        quiet_validator lintian --fail-on error,warning --display-info "$DEB"
    ;;
desktop)
    desktop_entry() { # entry, program, English name, Russian name, start of the Russian comment
        local entry=$1 exec
        exec=$(desktop_key Exec "$entry")
        echo "$(basename "$entry"):"
        check "desktop-file-validate" quiet_validator desktop-file-validate "$entry"
        check "English name" [ "$(desktop_key Name "$entry")" = "$3" ]
        check "Russian name" [ "$(desktop_key 'Name\[ru\]' "$entry")" = "$4" ]
        check "English comment" [ -n "$(desktop_key Comment "$entry")" ]
        check "Russian comment" grep -q "^Comment\[ru\]=$5" "$entry"
        check "category Education" [ "$(desktop_key Categories "$entry")" = "Education;" ]
        check "starts the installed program" [ "${exec%% *}" = "$2" -a -x "$ROOT/usr/bin/$2" ]
        check "its icon is in the package" \
            bash -c "ls '$ROOT'/usr/share/icons/hicolor/*/apps/'$(desktop_key Icon "$entry")'.* >/dev/null"
    }
    desktop_entry "$DESKTOP" tamviron Tamviron Тамвирон Тестирование
    desktop_entry "$JOURNAL_DESKTOP" tamviron-journal "Tamviron Journal" "Тамвирон — журнал" "Результаты тестов"
    # The window takes one folder; a second path would be a bad argument.
    check "the journal's entry passes it one folder at most" \
        [ "$(desktop_key Exec "$JOURNAL_DESKTOP")" = "tamviron-journal %f" ]
    # Else a dock would take one program's windows for the other's.
    check "the two entries' icons and window classes differ" \
        [ "$(desktop_key Icon)" != "$(desktop_key Icon "$JOURNAL_DESKTOP")" \
          -a "$(desktop_key StartupWMClass)" != "$(desktop_key StartupWMClass "$JOURNAL_DESKTOP")" ]
    ;;
appstream)
    # The day of this version in the changelog, which each release entry repeats.
    released=$(date -u -d "$(zcat "$ROOT/usr/share/doc/tamviron/changelog.gz" | sed -n 's/^ -- .*>  //p' | head -n 1)" +%F)
    # Every screenshot the metadata names is one of docs/, where the home page has them.
    screenshots_in_docs() {
        local image count=0
        for image in $(sed -n 's|.*<image>.*/docs/\(.*\)</image>.*|\1|p' "$1"); do
            [ -f "$SOURCE/docs/$image" ] || { echo "    docs/$image is not there"; return 1; }
            count=$((count + 1))
        done
        [ "$count" -gt 0 ]
    }
    component() { # metadata, its desktop entry, id, binary
        local metainfo=$1 entry=$2 id=$3
        echo "$(basename "$metainfo"):"
        check "appstreamcli validate" quiet_validator appstreamcli validate --no-net --explain "$metainfo"
        check "the component id is the desktop entry's name" grep -q "<id>$id</id>" "$metainfo"
        check "launched from that desktop entry" \
            grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo"
        check "provides the binary" grep -q "<binary>$4</binary>" "$metainfo"
        check "name, summary and description in Russian" \
            bash -c "[ \$(grep -cE '<(name|summary|p) xml:lang=\"ru\">' '$metainfo') -ge 3 ]"
        check "its names are the desktop entry's" \
            bash -c "grep -qF '<name>$(desktop_key Name "$entry")</name>' '$metainfo' &&
                     grep -qF '<name xml:lang=\"ru\">$(desktop_key 'Name\[ru\]' "$entry")</name>' '$metainfo'"
        check "its screenshots are in docs/" screenshots_in_docs "$metainfo"
        check "a release entry for $VERSION" grep -q "<release version=\"$VERSION\"" "$metainfo"
        check "of the changelog's day, $released" grep -q "<release version=\"$VERSION\" date=\"$released\"" "$metainfo"
        check "MIT licence for the program and the metadata" \
            bash -c "grep -q '<project_license>MIT</project_license>' '$metainfo' && grep -q '<metadata_license>MIT</metadata_license>' '$metainfo'"
        check "content rating" grep -q '<content_rating type="oars-1.1"' "$metainfo"
    }
    component "$METAINFO" "$DESKTOP" "$APP_ID" tamviron
    check "both screenshots of docs/" \
        bash -c "grep -q 'docs/selection.png</image>' '$METAINFO' && grep -q 'docs/test-window.png</image>' '$METAINFO'"
    component "$JOURNAL_METAINFO" "$JOURNAL_DESKTOP" "$JOURNAL_APP_ID" tamviron-journal
    echo "the tree:"
    check "appstreamcli validate-tree: metadata and desktop entries agree" \
        quiet_validator appstreamcli validate-tree --no-net "$ROOT"
    ;;
contents)
    check "/usr/bin/tamviron" [ -x "$ROOT/usr/bin/tamviron" ]
    check "/usr/bin/tamviron-journal" [ -x "$JOURNAL" ]
    check "the desktop entry" [ -f "$DESKTOP" ]
    check "the AppStream metadata" [ -f "$METAINFO" ]
    check "the journal's desktop entry" [ -f "$JOURNAL_DESKTOP" ]
    check "the journal's AppStream metadata" [ -f "$JOURNAL_METAINFO" ]
    check "the windows' 32x32 icon" [ -f "$ROOT/usr/share/icons/hicolor/32x32/apps/tamviron.xpm" ]
    for icon in tamviron tamviron-journal; do
        for size in 48 64 128 256; do
            check "a ${size}x$size icon $icon" \
                [ "$(png_size "$ROOT/usr/share/icons/hicolor/${size}x$size/apps/$icon.png")" = "$size x $size" ]
        done
        check "the scalable icon $icon" [ -f "$ROOT/usr/share/icons/hicolor/scalable/apps/$icon.svg" ]
    done
    check "copyright in the machine-readable format, MIT" bash -c "
        head -n 1 '$ROOT/usr/share/doc/tamviron/copyright' | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' &&
        grep -q '^License: Expat' '$ROOT/usr/share/doc/tamviron/copyright' &&
        grep -q 'MIT' '$ROOT/usr/share/doc/tamviron/copyright'"
    check "changelog.gz for version $VERSION" \
        bash -c "zcat '$ROOT/usr/share/doc/tamviron/changelog.gz' | head -n 1 | grep -qF 'tamviron ($VERSION)'"
    for page in tamviron tamviron-journal; do
        man=$ROOT/usr/share/man/man1/$page.1.gz
        check "man page $page(1)" [ -f "$man" ]
        check "the man page formats without warnings" \
            bash -c "[ -z \"\$(MANWIDTH=80 man --warnings -l '$man' 2>&1 >/dev/null)\" ]"
    done
    man=$ROOT/usr/share/man/man1/tamviron.1.gz
    check "the man page says it takes no arguments and, without a journal, reads no other files" \
        bash -c "MANWIDTH=200 man -l '$man' 2>/dev/null | grep -q 'takes no arguments' &&
                 MANWIDTH=200 man -l '$man' 2>/dev/null | grep -q 'reads no other files'"
    check "the man page tells how to turn the journal on" \
        bash -c "MANWIDTH=200 man -l '$man' 2>/dev/null | grep -q 'folder=/srv/tamviron/journal'"
    # What the program's usage names, its manual page must describe.
    documented() {
        local text option missing=()
        text=$(man_text "$ROOT/usr/share/man/man1/tamviron-journal.1.gz")
        for option in $(bounded 30 "tamviron-journal --help" "$JOURNAL" --help | grep -o -- '--[a-z]*' | sort -u); do
            grep -qe "$option" <<<"$text" || missing+=("$option")
        done
        [ ${#missing[@]} -eq 0 ] || { echo "    not in tamviron-journal(1): ${missing[*]}"; return 1; }
    }
    check "tamviron-journal(1) describes every option of its usage" documented
    conf=$ROOT/etc/xdg/tamviron/tamviron.conf
    check "the journal's configuration, every key commented out" \
        bash -c "[ -f '$conf' ] && grep -q '^\[journal\]' '$conf' && ! grep -qE '^ *(folder|student) *=' '$conf'"
    check "a conffile" bash -c "dpkg-deb -e '$DEB' '$WORK/control' && grep -qx /etc/xdg/tamviron/tamviron.conf '$WORK/control/conffiles'"
    check "the journal's format beside the copyright" [ -f "$ROOT/usr/share/doc/tamviron/journal.md" ]
    check "nothing outside /usr but that file" \
        bash -c "[ \"\$(cd '$ROOT' && find . -type f -not -path './usr/*')\" = ./etc/xdg/tamviron/tamviron.conf ]"
    ;;
runs)
    APP=$ROOT/usr/bin/tamviron
    start_display
    start_program "$APP"
    main=$(main_window)
    check "the packaged program shows its window" is_viewable "$main"
    check "its window class is the desktop entry's StartupWMClass" \
        bash -c "xprop -id $main WM_CLASS | grep -qF ', \"$(desktop_key StartupWMClass)\"'"
    key alt+F4
    program_exit_code
    check "it ends with code 0 on a close request" [ $? -eq 0 ]

    # The journal window on an empty folder, with settings of its own.
    mkdir -p "$WORK/journal" "$WORK/config"
    export XDG_CONFIG_HOME=$WORK/config
    start_program "$JOURNAL" "$WORK/journal"
    main=$(main_window)
    check "the packaged journal window shows" is_viewable "$main"
    check "its window class is its desktop entry's StartupWMClass" \
        bash -c "xprop -id $main WM_CLASS | grep -qF ', \"$(desktop_key StartupWMClass "$JOURNAL_DESKTOP")\"'"
    check "its title names the folder and the program" \
        bash -c "xprop -id $main _NET_WM_NAME | grep -qF '\"$WORK/journal — Тамвирон — журнал\"'"
    import -window root "$WORK/journal.png" 2>/dev/null \
        && cp "$WORK/journal.png" "${TAMVIRON_SCREENSHOT_DIR:-$WORK}/package-journal.png" 2>/dev/null
    key alt+F4
    program_exit_code
    check "it ends with code 0 on a close request" [ $? -eq 0 ]

    # Its command line, as a script on a server runs it: no display.
    bounded 30 "tamviron-journal --csv" env -u DISPLAY "$JOURNAL" --csv "$WORK/journal" >"$WORK/empty.csv"
    check "--csv on an empty folder ends with code 0" [ $? -eq 0 ]
    check "and prints the header line alone: a byte order mark, semicolons, CR LF" \
        bash -c "[ \$(wc -l <'$WORK/empty.csv') = 1 ] &&
                 head -n 1 '$WORK/empty.csv' | grep -q \$'^\xEF\xBB\xBFНачало;Окончание;Студент;.*\r\$'"
    bounded 60 "tamviron-journal --pdf" env -u DISPLAY -u QT_QPA_PLATFORM \
        "$JOURNAL" --pdf "$WORK/empty.pdf" "$WORK/journal"
    check "--pdf without a display ends with code 0" [ $? -eq 0 ]
    check "and writes a PDF" bash -c "head -c 5 '$WORK/empty.pdf' | grep -q '^%PDF-'"
    ;;
*)
    echo "unknown part $part"
    exit 1
    ;;
esac
finish
