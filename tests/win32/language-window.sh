#!/usr/bin/env bash
# The Windows program under Wine in the player's language: started with a
# park on its command line, under Wine with the user language of each
# catalog (Wine takes it from LC_ALL), and once with another language
# chosen by LANGUAGE; each time its Edit Scenery dialog and its menus must
# show the texts the catalog has for the English. English with the C
# locale.
#
#   language-window.sh PROGRAM.exe WINDOW-CHECK.exe
set -euo pipefail

source "$(dirname "$0")/wine-x11.sh"
begin_program_test "$@"
start_display 1024x768
start_wine
wine "$CHECK" sample "$(win "$WORK/PARK1.SV4")" > "$WORK/check.log" 2>&1 < /dev/null ||
    fail "could not write the park: $(cat "$WORK/check.log")"
cd "$WORK"

# Runs the program, and the check beside it, with the environment in "$@"
# (as env takes it); the check passes when the program shows language $1
# and closes it.
check_language() {
    local code="$1"
    shift
    env -u LANGUAGE -u LC_ALL -u LC_MESSAGES "$@" wine "$PROGRAM" "$(win "$WORK/PARK1.SV4")" \
        > "$WORK/program.log" 2>&1 < /dev/null &
    PROGRAM_PID=$!
    env -u LANGUAGE -u LC_ALL -u LC_MESSAGES "$@" wine "$CHECK" texts "$code" < /dev/null || fail "not in $code with $*"
    TIMEOUT=30 poll program_gone || fail "the program did not end after the check ($code)"
    wait "$PROGRAM_PID" || fail "the program ended with exit code $? ($code)"
    PROGRAM_PID=""
}

check_language en LANG=C
mapfile -t languages < <(wine "$CHECK" languages < /dev/null | tr -d '\r')
for code in "${languages[@]}"; do
    check_language "$code" LC_ALL="${code}_${code^^}.UTF-8"
done
# LANGUAGE chooses another language than Wine's user language.
if [ "${#languages[@]}" -gt 0 ]; then
    first="${languages[0]}" last="${languages[-1]}"
    check_language "$last" LC_ALL="${first}_${first^^}.UTF-8" LANGUAGE="$last"
fi
passed=1
echo "language-window: passed: en ${languages[*]:-}"
