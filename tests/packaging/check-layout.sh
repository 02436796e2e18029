#!/usr/bin/env bash
# Checks that an installed tree holds what its launcher, file type and
# software-centre entry point at: the programs, every icon size, and names
# that agree with each other.
#   check-layout.sh ROOT IDS_FILE      (ROOT holds usr/...)
set -uo pipefail
ROOT="$1"
source "$2"
USR="$ROOT/usr"
DESKTOP="$USR/share/applications/$PROGRAM_ID.desktop"
METAINFO="$USR/share/metainfo/$APPSTREAM_ID.metainfo.xml"
MIMEXML="$USR/share/mime/packages/$PROGRAM_ID.xml"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

key() { sed -n "s/^$1=//p" "$DESKTOP" | head -n1; }

for f in "$DESKTOP" "$METAINFO" "$MIMEXML"; do
    [ -f "$f" ] || fail "missing $f"
done
[ "$failures" -eq 0 ] || exit 1

# The launcher starts a program found on the PATH with the one file it is
# to open, as the program reads only the first.
exec_line="$(key Exec)"
[ "$(echo "$exec_line" | cut -s -d' ' -f2-)" = "%f" ] || fail "Exec passes '$exec_line', not the program and %f"
for program in $(key Exec | cut -d' ' -f1) $(key TryExec); do
    case "$program" in
        /*) path="$ROOT$program" ;;
        *) path="$USR/bin/$program" ;;
    esac
    [ -x "$path" ] && [ -f "$path" ] || fail "the launcher starts $program, but $path is not an installed program"
done
[ -x "$USR/bin/sv4tool" ] || fail "sv4tool is not installed in usr/bin"

# Every size of the icon the launcher names, each really that size.
icon="$(key Icon)"
[ -n "$icon" ] || fail "the launcher names no icon"
for size in $ICON_SIZES; do
    png="$USR/share/icons/hicolor/${size}x${size}/apps/$icon.png"
    if [ ! -f "$png" ]; then
        fail "missing icon $png"
    elif ! file -b "$png" | grep -q "^PNG image data, $size x $size,"; then
        fail "$png is not a $size x $size PNG: $(file -b "$png")"
    fi
done
if ! cmp -s "$USR/share/icons/hicolor/256x256/apps/$icon.png" "$ICON_SOURCE"; then
    fail "the 256 x 256 icon differs from the window's picture $ICON_SOURCE"
fi

# The file type is defined, so file managers name the files, and both the
# launcher and the metadata say that the program opens it ("Open with").
[ "$(key MimeType)" = "$MIME_TYPE;" ] || fail "the launcher declares MimeType=$(key MimeType), not $MIME_TYPE;"
grep -q "<mime-type type=\"$MIME_TYPE\">" "$MIMEXML" || fail "$MIMEXML does not define $MIME_TYPE"
grep -q "<mediatype>$MIME_TYPE</mediatype>" "$METAINFO" || fail "the metadata does not list $MIME_TYPE as a media type it opens"

# The metadata names its own file, its launcher and the installed programs.
grep -q "<id>$APPSTREAM_ID</id>" "$METAINFO" || fail "the metadata's id is not $APPSTREAM_ID"
launchable="$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$METAINFO")"
[ "$launchable" = "$PROGRAM_ID.desktop" ] || fail "the metadata launches '$launchable', not $PROGRAM_ID.desktop"
for binary in $(sed -n 's:.*<binary>\(.*\)</binary>.*:\1:p' "$METAINFO"); do
    [ -x "$USR/bin/$binary" ] || fail "the metadata provides $binary, which is not in usr/bin"
done
grep -q "<screenshot" "$METAINFO" || fail "the metadata has no screenshot"

# Every language of the catalogs: the launcher's name, description and
# search words, the metadata's name, summary, each paragraph, list item and
# screenshot caption, and the file type's name.
count() { grep -o "$1" "$METAINFO" | wc -l; }
for lang in $LANGUAGES; do
    for k in Name GenericName Comment Keywords; do
        [ -n "$(key "$k\\[$lang\\]")" ] || fail "the launcher has no $k[$lang]"
    done
    for element in name summary developer_name p li caption; do
        english=$(count "<$element>")
        translated=$(count "<$element xml:lang=\"$lang\">[^<]")
        [ "$translated" -eq "$english" ] || fail "the metadata has $translated <$element> in $lang for $english in English"
    done
    grep -q "<comment xml:lang=\"$lang\">[^<]" "$MIMEXML" || fail "the file type has no name in $lang"
done

# Nothing else of ours, and nothing outside usr/.
unexpected="$(cd "$ROOT" && find . -type f ! -path './usr/*' ! -path './var/lib/dpkg/*')"
[ -z "$unexpected" ] || fail "files outside usr/: $unexpected"

if [ "$failures" -ne 0 ]; then
    echo "$failures problem(s) in $ROOT"
    exit 1
fi
echo "layout of $ROOT is consistent"
