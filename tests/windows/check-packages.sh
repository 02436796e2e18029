#!/usr/bin/env bash
# The Windows packages as a player gets them: the zip holds the programs and
# the readme; the installer, run silently under Wine, puts the programs, the
# Start-menu shortcut and the uninstall entry in place, the installed
# sv4tool runs, and the uninstaller takes it all away again.
#   check-packages.sh <zip> <setup.exe> <version>
# Exit 77 (skipped) when the packages were not built.
set -euo pipefail
zip="$1" setup="$2" version="$3"
if [ ! -f "$zip" ] || [ ! -f "$setup" ]; then
    echo "skipped: the packages are not built (scripts/package-windows builds them)"
    exit 77
fi
export WINEDEBUG=-all
fail() { echo "FAIL: $*" >&2; exit 1; }
# A command that fails on its own says which, instead of ending the check
# without a word.
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND (exit $?)" >&2' ERR

# Polls for a condition with a generous bound; the uninstaller runs from a
# copy of itself and returns before it is done.
wait_until() {
    local what="$1"; shift
    for _ in $(seq 1 600); do
        if "$@"; then return 0; fi
        sleep 0.1
    done
    fail "gave up waiting: $what"
}

top="qmv-save-game-modifier-$version"
listing="$(unzip -Z1 "$zip" | sort)"
echo "zip: $listing"
for f in README.txt sv4tool.exe; do
    grep -qx "$top/$f" <<<"$listing" || fail "the zip lacks $top/$f"
done
window_in_zip=0
grep -qx "$top/qmv-save-game-modifier.exe" <<<"$listing" && window_in_zip=1

win_env() { wine cmd /c echo "%$1%" 2>/dev/null | tr -d '\r'; }
localappdata="$(winepath -u "$(win_env LOCALAPPDATA)" 2>/dev/null)"
appdata="$(winepath -u "$(win_env APPDATA)" 2>/dev/null)"
[ -d "$localappdata" ] || fail "no LOCALAPPDATA folder in the Wine prefix: '$localappdata'"
dir="$localappdata/Programs/QMV Save Game Modifier"
shortcut="$appdata/Microsoft/Windows/Start Menu/Programs/QMV Save Game Modifier.lnk"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\QMV Save Game Modifier'
rm -rf "$dir"

wine "$setup" /S </dev/null
for f in sv4tool.exe README.txt Uninstall.exe; do
    [ -f "$dir/$f" ] || fail "not installed: $dir/$f"
done
if [ "$window_in_zip" = 1 ]; then
    [ -f "$dir/qmv-save-game-modifier.exe" ] || fail "the window program is not installed"
    [ -f "$shortcut" ] || fail "no Start-menu shortcut at $shortcut"
fi
cmp "$dir/sv4tool.exe" <(unzip -p "$zip" "$top/sv4tool.exe") || fail "the installed sv4tool.exe differs from the zip's"
# grep reads all its input: one that stopped at the first match could end
# the pipe's writer with SIGPIPE, which pipefail counts as a failure.
wine reg query "$key" /v DisplayVersion 2>/dev/null | tr -d '\r' | grep "$version" >/dev/null ||
    fail "no uninstall entry with version $version under $key"
entry="$(wine reg query "$key" 2>/dev/null | tr -d '\r')"
grep -q 'Publisher.*REG_SZ.*The QMV Save Game Modifier authors' <<<"$entry" || fail "no Publisher in the uninstall entry: $entry"
size_kb=$(( $(sed -n 's/.*EstimatedSize.*REG_DWORD *//p' <<<"$entry") ))
[ "$size_kb" -gt 0 ] && [ "$size_kb" -ge $(( $(du -sk "$dir" | cut -f1) / 2 )) ] ||
    fail "EstimatedSize $size_kb KB is not the size of $dir"
# The installer carries the program's icon, not the default one.
icon="$(dirname "$0")/../../win32/resources/qmv-save-game-modifier.ico"
icon_part="$(od -An -tx1 -j $((6 + 16 * 5)) -N 256 "$icon" | tr -d ' \n')"
grep -q "$icon_part" <(od -An -tx1 -v "$setup" | tr -d ' \n') || fail "the installer does not carry the program's icon"

out="$(wine "$dir/sv4tool.exe" --version </dev/null | tr -d '\r')"
echo "installed sv4tool.exe --version: $out"
grep -q "$version" <<<"$out" || fail "the installed sv4tool.exe did not answer with its version"

if [ "$window_in_zip" = 1 ] && [ -n "${DISPLAY:-}" ] && command -v xdotool >/dev/null; then
    wine "$dir/qmv-save-game-modifier.exe" </dev/null >/dev/null 2>&1 &
    pid=$!
    # Whatever happens below, the program started here does not outlive the test.
    trap 'kill "$pid" 2>/dev/null || true' EXIT
    window() { xdotool search --onlyvisible --name '^QMV Save Game Modifier$' 2>/dev/null | head -1; }
    has_window() { [ -n "$(window)" ]; }
    gone() { ! kill -0 "$pid" 2>/dev/null; }
    wait_until "the installed window program's window" has_window
    # No window manager: the window is given the keyboard first.
    xdotool windowfocus --sync "$(window)"
    xdotool key --clearmodifiers alt+x
    wait_until "the window program to close on Alt+X" gone
    wait "$pid" || fail "the window program ended with an error"
    trap - EXIT
    echo "installed window program started and closed"
fi

wine "$dir/Uninstall.exe" /S </dev/null
wait_until "the uninstaller to remove $dir" test ! -e "$dir"
[ ! -e "$shortcut" ] || fail "the shortcut is still there"
if wine reg query "$key" >/dev/null 2>&1; then fail "the uninstall entry is still there"; fi
echo "installed, ran and uninstalled"
