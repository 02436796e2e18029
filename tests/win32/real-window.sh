#!/usr/bin/env bash
# The Windows program under Wine, on a virtual X display of its own, driven
# by xdotool as a player would: started with a park on its command line,
# File > Open... with a typed path, Edit >
# Scenery... with the road box ticked, File > Save... under a new name typed
# without an extension, Alt+X. Then the saved file is checked with the codec:
# it must be exactly what the edit makes of the opened file, with sound
# checksums, under the name with ".SV4" added, and the opened file must be
# unchanged. On the way: Save over a file that another program wrote since
# (asked first; No keeps it), and Save onto a device (refused at once).
#
#   real-window.sh PROGRAM.exe WINDOW-CHECK.exe
#
# Wine runs in a prefix of its own (QMV_WINDOW_TEST_PREFIX, by default
# wine-prefix-window beside the build's bin folder), made on first use. Every
# wait polls for a window, a title, a file or the program's end, with a
# bound; a failure keeps the work folder with a screenshot and the logs.
set -euo pipefail

source "$(dirname "$0")/wine-x11.sh"
begin_program_test "$@"
start_display 1024x768
start_wine

# The opened park, and a copy to tell that the program left it alone.
wine "$CHECK" sample "$(win "$WORK/PARK1.SV4")" > "$WORK/check.log" 2>&1 < /dev/null ||
    fail "could not write the park: $(cat "$WORK/check.log")"
cp "$WORK/PARK1.SV4" "$WORK/original.bin"

# Started with a park on its command line, as "Open with" does: it opens
# at once, as File > Open would.
cp "$WORK/PARK1.SV4" "$WORK/Given Park.SV4"
cd "$WORK"
wine "$PROGRAM" "$(win "$WORK/Given Park.SV4")" > "$WORK/program.log" 2>&1 < /dev/null &
PROGRAM_PID=$!
MAIN_TITLE="QMV Save Game Modifier - Given Park"
wait_window "$MAIN_TITLE" 60 > /dev/null

# File > Open..., the path typed into the dialog.
open_park "$WORK/PARK1.SV4" PARK1

# Edit > Scenery...: the focus starts on OK; two Tabs reach the road box.
dialog="$(open_with_keys "Edit Scenery Dialog" alt+e Return)"
keys_to "$dialog" Tab Tab space Return
TIMEOUT=30 poll no_window "Edit Scenery Dialog" || fail "the Edit Scenery dialog did not close"

# File > Save..., a new name typed over the one filled in, without an
# extension: the .SV4 type is selected, so ".SV4" is added.
dialog="$(open_with_keys "Save As" alt+f s)"
xdotool windowfocus --sync "$dialog"
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 15 "$(win "$WORK")\\converted"
xdotool key Return
MAIN_TITLE="QMV Save Game Modifier - converted"
wait_window "$MAIN_TITLE" 30 > /dev/null

# The game writes converted.SV4 while the window has it open: Save with
# Return on the name filled in, Yes to replacing the file, and the window
# asks again, since the file changed; Return takes the default, No, and
# the game's file stays. A second time Yes replaces it.
cp "$WORK/original.bin" "$WORK/converted.SV4"
for answer in Return y; do
    dialog="$(open_with_keys "Save As" alt+f s)"
    keys_to "$dialog" Return
    keys_to "$(wait_window "Confirm Save As")" y
    keys_to "$(wait_window "QMV Save Game Modifier")" "$answer"
    TIMEOUT=10 poll no_window "QMV Save Game Modifier" || fail "the question about the changed file stayed"
    if [ "$answer" = Return ]; then
        cmp -s "$WORK/converted.SV4" "$WORK/original.bin" || fail "No replaced the file another program wrote"
    else
        TIMEOUT=10 poll bash -c "! cmp -s '$WORK/converted.SV4' '$WORK/original.bin'" ||
            fail "Yes did not replace the file another program wrote"
    fi
done

# A device is refused at once: the error report, and no question first.
dialog="$(open_with_keys "Save As" alt+f s)"
xdotool windowfocus --sync "$dialog"
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 15 "NUL"
xdotool key Return
report="$(wait_window "QMV Save Game Modifier")"
has_window "Confirm Save As" && fail "Save asked about replacing NUL before refusing it"
keys_to "$report" Return
TIMEOUT=10 poll no_window "QMV Save Game Modifier" || fail "the refusal of NUL did not close"
wait_window "$MAIN_TITLE" > /dev/null

# The same park saved under a TD4 name: the very bytes of the edit, whose
# trailer was made for the .SV4 name it had, and the summary says so.
dialog="$(open_with_keys "Save As" alt+f s)"
xdotool windowfocus --sync "$dialog"
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 15 "$(win "$WORK")\\converted.TD4"
xdotool key Return
TIMEOUT=30 poll test -f "$WORK/converted.TD4" || fail "no converted.TD4 was saved"
cmp -s "$WORK/converted.TD4" "$WORK/converted.SV4" || fail "the TD4 name got other bytes than the edit's"
TIMEOUT=10 poll wine "$CHECK" note "$MAIN_TITLE" > "$WORK/note.log" 2>&1 < /dev/null ||
    fail "$(cat "$WORK/note.log")"

# Alt+X ends the program.
keys_to "$(wait_window "$MAIN_TITLE")" alt+x
TIMEOUT=20 poll program_gone || fail "the program did not end after Alt+X"
wait "$PROGRAM_PID" || fail "the program ended with exit code $?"
PROGRAM_PID=""

[ -f "$WORK/converted.SV4" ] || fail "no converted.SV4 was saved: $(ls "$WORK")"
cmp -s "$WORK/PARK1.SV4" "$WORK/original.bin" || fail "the opened file was changed"
wine "$CHECK" expect "$(win "$WORK/PARK1.SV4")" PARK1.SV4 "$(win "$WORK/converted.SV4")" \
    > "$WORK/check.log" 2>&1 < /dev/null || fail "$(cat "$WORK/check.log")"
cat "$WORK/check.log"
passed=1
echo "real-window: passed"
