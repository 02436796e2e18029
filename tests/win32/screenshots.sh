#!/usr/bin/env bash
# Takes the README's pictures of the Windows program under Wine, in a Wine
# desktop of its own so that the windows wear their Windows frames:
#   docs/windows-main-window.png   the main window after an edit, with its summary
#   docs/windows-edit-scenery.png  the Edit Scenery dialog with two boxes ticked
#   docs/windows-about.png         the About box
# With QMV_SCREENSHOT_DPI=192 the same at 200 %, as windows-*-200.png, in a
# prefix of its own whose desktop is set to that many pixels per inch. With
# QMV_SCREENSHOT_LANGUAGE=de the main window and the dialog in that language
# (Wine's user language), as windows-*-de.png and windows-*-de-200.png.
#
#   screenshots.sh PROGRAM.exe WINDOW-CHECK.exe [DOCS-FOLDER]
set -euo pipefail

PROGRAM="$(realpath "$1")"
CHECK="$(realpath "$2")"
DOCS="$(realpath "${3:-$(dirname "$0")/../../docs}")"
source "$(dirname "$0")/wine-x11.sh"
command -v import > /dev/null || fail "imagemagick is not installed"
DPI="${QMV_SCREENSHOT_DPI:-96}"
SUFFIX=""
if [ "$DPI" = 96 ]; then
    export WINEPREFIX="${QMV_WINDOW_TEST_PREFIX:-$(dirname "$PROGRAM")/../wine-prefix-window}"
else
    SUFFIX="-$((DPI * 100 / 96))"
    export WINEPREFIX="$(dirname "$PROGRAM")/../wine-prefix-screens-$DPI"
fi
SCREEN="$((800 * DPI / 96))x$((600 * DPI / 96))"

WORK="$(mktemp -d)"
XVFB_PID=""
PROGRAM_PID=""
cleanup() {
    [ -n "$PROGRAM_PID" ] && kill "$PROGRAM_PID" 2> /dev/null || true
    stop_wine
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2> /dev/null || true
    wait 2> /dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT

start_display "$SCREEN"
start_wine
[ "$DPI" = 96 ] || wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$DPI" /f > /dev/null 2>&1 < /dev/null

# A window, with its frame, once it has been painted.
capture() {
    local id="$1" out="$2"
    # The pointer away from the windows, so no tool tip shows.
    xdotool mousemove $((790 * DPI / 96)) $((590 * DPI / 96))
    TIMEOUT=10 poll xdotool getwindowname "$id" > /dev/null 2>&1 || fail "the window to capture went away"
    # Painted: two captures in a row that agree.
    local previous="" now tries=50
    while [ "$tries" -gt 0 ]; do
        import -window "$id" "$WORK/shot.png"
        now="$(md5sum < "$WORK/shot.png")"
        [ "$now" = "$previous" ] && break
        previous="$now"
        sleep 0.3
        tries=$((tries - 1))
    done
    cp "$WORK/shot.png" "$out"
    echo "Wrote $out ($(identify -format '%w x %h' "$out"))"
}

wine "$CHECK" sample "$(win "$WORK/Forest.SV4")" > /dev/null 2>&1 < /dev/null || fail "could not write the park"
cd "$WORK"

# In another language the park is named on the command line and the dialog
# opened through its command, so that no key depends on the language.
LANGUAGE_CODE="${QMV_SCREENSHOT_LANGUAGE:-}"
if [ -n "$LANGUAGE_CODE" ]; then
    SUFFIX="-$LANGUAGE_CODE$SUFFIX"
    LC_ALL="${LANGUAGE_CODE}_${LANGUAGE_CODE^^}.UTF-8" wine explorer /desktop=qmv,"$SCREEN" "$PROGRAM" \
        "$(win "$WORK/Forest.SV4")" > "$WORK/program.log" 2>&1 < /dev/null &
    PROGRAM_PID=$!
    MAIN_TITLE="QMV Save Game Modifier - Forest"
    wait_window "$MAIN_TITLE" 60 > /dev/null
    title="$(QMV_CHECK_DESKTOP=qmv wine "$CHECK" run EditSceneryItem < /dev/null | tr -d '\r')" ||
        fail "the Edit Scenery dialog did not open"
    # Wine names the X window in its own locale's characters: any letter
    # beyond ASCII matches.
    title="$(printf '%s' "$title" | LC_ALL=C sed 's/[^ -~][^ -~]*/.*/g')"
    dialog="$(wait_window "$title")"
    keys_to "$dialog" Tab Tab space Tab Tab Tab space Tab Tab
    capture "$dialog" "$DOCS/windows-edit-scenery$SUFFIX.png"
    keys_to "$dialog" Return
    TIMEOUT=30 poll no_window "$title" || fail "the Edit Scenery dialog did not close"
    capture "$(wait_window "$MAIN_TITLE")" "$DOCS/windows-main-window$SUFFIX.png"
    keys_to "$(wait_window "$MAIN_TITLE")" alt+x
    TIMEOUT=20 poll program_gone || true
    exit 0
fi
wine explorer /desktop=qmv,"$SCREEN" "$PROGRAM" > "$WORK/program.log" 2>&1 < /dev/null &
PROGRAM_PID=$!
MAIN_TITLE="QMV Save Game Modifier"
wait_window "$MAIN_TITLE" 60 > /dev/null

# File > Open..., the path typed into the dialog.
open_park "$WORK/Forest.SV4" Forest

# Roads and repairs ticked, the focus back on OK past the map.
dialog="$(open_with_keys "Edit Scenery Dialog" alt+e Return)"
keys_to "$dialog" Tab Tab space Tab Tab Tab space Tab Tab
capture "$dialog" "$DOCS/windows-edit-scenery$SUFFIX.png"
keys_to "$dialog" Return
TIMEOUT=30 poll no_window "Edit Scenery Dialog" || fail "the Edit Scenery dialog did not close"
capture "$(wait_window "$MAIN_TITLE")" "$DOCS/windows-main-window$SUFFIX.png"

dialog="$(open_with_keys " About QMV Save Game Modifier" alt+h a)"
capture "$dialog" "$DOCS/windows-about$SUFFIX.png"
keys_to "$dialog" Return
TIMEOUT=20 poll no_window " About QMV Save Game Modifier" || fail "the About box did not close"
keys_to "$(wait_window "$MAIN_TITLE")" alt+x
TIMEOUT=20 poll program_gone || true
