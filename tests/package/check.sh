#!/usr/bin/env bash
# Checks one side of the Debian package, each with its ecosystem's own tool.
# Usage: check.sh depends|lintian|desktop|appstream|contents|runs DEB APP_ID VERSION QT
part=${1:?part}
DEB=${2:?package}
APP_ID=${3:?desktop and AppStream id}
VERSION=${4:?version}
QT=${5:?Qt major version}
source "$(dirname "$0")/../x11/lib.sh" tamviron none
ROOT=$WORK/root
dpkg-deb -x "$DEB" "$ROOT" || { echo "cannot unpack $DEB"; exit 1; }
DESKTOP=$ROOT/usr/share/applications/$APP_ID.desktop
METAINFO=$ROOT/usr/share/metainfo/$APP_ID.metainfo.xml

field() { dpkg-deb -f "$DEB" "$1"; }
depends_on() { field Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//' | grep -qx "$1"; }
desktop_key() { sed -n "s/^$1=//p" "$DESKTOP"; }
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
    check "the fonts the layout is measured with" depends_on fonts-liberation2
    check "the C++ library, found from the binary" depends_on libstdc++6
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
    check "desktop-file-validate" quiet_validator desktop-file-validate "$DESKTOP"
    check "English name" [ "$(desktop_key Name)" = Tamviron ]
    check "Russian name" [ "$(desktop_key 'Name\[ru\]')" = Тамвирон ]
    check "English comment" [ -n "$(desktop_key Comment)" ]
    check "Russian comment" grep -q '^Comment\[ru\]=Тестирование' "$DESKTOP"
    check "category Education" [ "$(desktop_key Categories)" = "Education;" ]
    check "starts the installed program" [ -x "$ROOT/usr/bin/$(desktop_key Exec)" ]
    check "its icon is in the package" \
        bash -c "ls '$ROOT'/usr/share/icons/hicolor/*/apps/'$(desktop_key Icon)'.* >/dev/null"
    ;;
appstream)
    check "appstreamcli validate" quiet_validator appstreamcli validate --no-net --explain "$METAINFO"
    check "appstreamcli validate-tree: metadata and desktop entry agree" \
        quiet_validator appstreamcli validate-tree --no-net "$ROOT"
    check "the component id is the desktop entry's name" grep -q "<id>$APP_ID</id>" "$METAINFO"
    check "launched from that desktop entry" \
        grep -q "<launchable type=\"desktop-id\">$APP_ID.desktop</launchable>" "$METAINFO"
    check "provides the binary" grep -q '<binary>tamviron</binary>' "$METAINFO"
    check "name, summary and description in Russian" \
        bash -c "[ \$(grep -cE '<(name|summary|p) xml:lang=\"ru\">' '$METAINFO') -ge 3 ]"
    check "both screenshots of docs/" \
        bash -c "grep -q 'docs/selection.png</image>' '$METAINFO' && grep -q 'docs/test-window.png</image>' '$METAINFO'"
    check "a release entry for $VERSION" grep -q "<release version=\"$VERSION\"" "$METAINFO"
    check "MIT licence for the program and the metadata" \
        bash -c "grep -q '<project_license>MIT</project_license>' '$METAINFO' && grep -q '<metadata_license>MIT</metadata_license>' '$METAINFO'"
    check "content rating" grep -q '<content_rating type="oars-1.1"' "$METAINFO"
    ;;
contents)
    check "/usr/bin/tamviron" [ -x "$ROOT/usr/bin/tamviron" ]
    check "the desktop entry" [ -f "$DESKTOP" ]
    check "the AppStream metadata" [ -f "$METAINFO" ]
    check "the windows' 32x32 icon" [ -f "$ROOT/usr/share/icons/hicolor/32x32/apps/tamviron.xpm" ]
    for size in 48 64 128 256; do
        check "a ${size}x$size icon" \
            [ "$(png_size "$ROOT/usr/share/icons/hicolor/${size}x$size/apps/tamviron.png")" = "$size x $size" ]
    done
    check "the scalable icon" [ -f "$ROOT/usr/share/icons/hicolor/scalable/apps/tamviron.svg" ]
    check "copyright in the machine-readable format, MIT" bash -c "
        head -n 1 '$ROOT/usr/share/doc/tamviron/copyright' | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' &&
        grep -q '^License: Expat' '$ROOT/usr/share/doc/tamviron/copyright' &&
        grep -q 'MIT' '$ROOT/usr/share/doc/tamviron/copyright'"
    check "changelog.gz for version $VERSION" \
        bash -c "zcat '$ROOT/usr/share/doc/tamviron/changelog.gz' | head -n 1 | grep -qF 'tamviron ($VERSION)'"
    man=$ROOT/usr/share/man/man1/tamviron.1.gz
    check "man page tamviron(1)" [ -f "$man" ]
    check "the man page formats without warnings" \
        bash -c "[ -z \"\$(MANWIDTH=80 man --warnings -l '$man' 2>&1 >/dev/null)\" ]"
    check "the man page says it takes no arguments and reads no files" \
        bash -c "MANWIDTH=200 man -l '$man' 2>/dev/null | grep -q 'takes no arguments' &&
                 MANWIDTH=200 man -l '$man' 2>/dev/null | grep -q 'reads no files'"
    check "nothing outside /usr" bash -c "[ \"\$(ls '$ROOT')\" = usr ]"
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
    ;;
*)
    echo "unknown part $part"
    exit 1
    ;;
esac
finish
