#!/usr/bin/env bash
# The Windows packages as a player gets them: the zip holds the programs and
# the readme; the installer, run silently under Wine, puts the programs, the
# Start-menu shortcut and the uninstall entry in place, the installed
# sv4tool runs, and the uninstaller takes it all away again.
# In each other language of the installer, a silent install in that user
# language writes its texts and the uninstaller takes them away again.
#   check-packages.sh <zip> <setup.exe> <version> <installer-texts.nsh>
# Exit 77 (skipped) when the packages were not built.
set -euo pipefail
zip="$1" setup="$2" version="$3" texts="$4"
if [ ! -f "$zip" ] || [ ! -f "$setup" ]; then
    echo "skipped: the packages are not built (scripts/package-windows builds them)"
    exit 77
fi
export WINEDEBUG=-all
# The shortcut and the file types stay in the prefix: without
# winemenubuilder, Wine copies neither to this machine's own menus.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}winemenubuilder.exe=d"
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
# The readme in English and in each language it was translated into.
readmes=(README.txt)
for readme in "$(dirname "$0")"/../../packaging/windows/README.*.txt; do
    [ -f "$readme" ] && readmes+=("$(basename "$readme")")
done
for f in "${readmes[@]}" sv4tool.exe; do
    grep -qx "$top/$f" <<<"$listing" || fail "the zip lacks $top/$f"
done
window_in_zip=0
grep -qx "$top/qmv-save-game-modifier.exe" <<<"$listing" && window_in_zip=1

# Both programs declare that they take paths longer than 260 characters.
for exe in sv4tool.exe qmv-save-game-modifier.exe; do
    grep -qx "$top/$exe" <<<"$listing" || continue
    unzip -p "$zip" "$top/$exe" | grep -aq '<longPathAware [^>]*>true</longPathAware>' ||
        fail "$exe does not declare itself long-path aware in its manifest"
done

win_env() { wine cmd /c echo "%$1%" 2>/dev/null | tr -d '\r'; }
localappdata="$(winepath -u "$(win_env LOCALAPPDATA)" 2>/dev/null)"
appdata="$(winepath -u "$(win_env APPDATA)" 2>/dev/null)"
[ -d "$localappdata" ] || fail "no LOCALAPPDATA folder in the Wine prefix: '$localappdata'"
dir="$localappdata/Programs/QMV Save Game Modifier"
shortcut="$appdata/Microsoft/Windows/Start Menu/Programs/QMV Save Game Modifier.lnk"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\QMV Save Game Modifier'
# What a run that failed may have left, its remembered language too.
rm -rf "$dir"
wine reg delete "$key" /f >/dev/null 2>&1 || true
classes='HKCU\Software\Classes'
progid=QMV.SaveGameModifier.Park
# The game's own association, which the installer must leave alone.
wine reg add "$classes\.SV4" /ve /d TestGame.Park /f >/dev/null 2>&1
reg_value() { # reg_value KEY NAME: the data of one value ("" for the default), empty if none
    local args=(/v "$2"); [ -z "$2" ] && args=(/ve)
    wine reg query "$1" "${args[@]}" 2>/dev/null | tr -d '\r' | sed -n 's/^ *[^ ].*REG_[A-Z_]* *//p' | head -1
}
has_value() { wine reg query "$1" /v "$2" >/dev/null 2>&1; }
# The default value of KEY in UTF-8: reg query prints in the console's code
# page, an export is Unicode.
reg_text() {
    local file
    file="$(mktemp --suffix=.reg)"
    wine reg export "$1" "$(winepath -w "$file")" /y >/dev/null 2>&1 || true
    # The key's own value comes before its subkeys'; awk reads to the end,
    # so that no writer before it meets a closed pipe.
    iconv -f UTF-16 -t UTF-8 "$file" 2>/dev/null | tr -d '\r' |
        awk '!done && /^@="/ { done = 1; sub(/^@="/, ""); sub(/"$/, ""); gsub(/\\"/, "\""); gsub(/\\\\/, "\\"); print }'
    rm -f "$file"
}

# The silent install speaks the user's language: English here.
LANG=C.UTF-8 LC_ALL=C.UTF-8 wine "$setup" /S </dev/null
for f in sv4tool.exe "${readmes[@]}" Uninstall.exe; do
    [ -f "$dir/$f" ] || fail "not installed: $dir/$f"
done
# A translated readme carries the UTF-8 mark, without which older Notepads
# take it for the system's code page.
for f in "${readmes[@]:1}"; do
    [ "$(head -c 3 "$dir/$f" | od -An -tx1 | tr -d ' ')" = efbbbf ] || fail "$f does not start with the UTF-8 mark"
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

# The installer's own text for LANGUAGE_CODE ("" for English) and KEY, as
# the build wrote it for NSIS.
installer_text() {
    local nsis=ENGLISH
    [ -z "$1" ] || nsis="$(sed -n "s/^!insertmacro MUI_LANGUAGE \"\(.*\)\" ; $1\r*$/\1/p" "$texts" | tr a-z A-Z)"
    sed -n "s/^LangString $2 \${LANG_$nsis} \"\(.*\)\"\r*$/\1/p" "$texts" | sed 's/\$\\"/"/g'
}
uninstall_language() { reg_value "$key" "Installer Language"; }
[ "$(uninstall_language)" = 1033 ] || fail "the uninstaller will not speak English, but language $(uninstall_language)"

if [ "$window_in_zip" = 1 ]; then
    [ "$(reg_text "$classes\\$progid")" = "$(installer_text "" SavedPark)" ] ||
        fail "the file type's name is '$(reg_text "$classes\\$progid")', not the English one"
    # "Open with" for both kinds of park, and nothing more.
    windir="$(winepath -w "$dir" 2>/dev/null | tr -d '\r')"
    [ "$(reg_value "$classes\.SV4" "")" = TestGame.Park ] || fail "the installer took over the game's .SV4 association"
    case "$(reg_value "$classes\.TD4" "")" in "" | "(value not set)") ;; *) fail "the installer set a default for .TD4" ;; esac
    for ext in SV4 TD4; do
        has_value "$classes\.$ext\OpenWithProgids" "$progid" || fail "not under Open with for .$ext"
        has_value "$classes\Applications\qmv-save-game-modifier.exe\SupportedTypes" ".$ext" ||
            fail "the application entry does not list .$ext"
    done
    for class_key in "$classes\\$progid" "$classes\Applications\qmv-save-game-modifier.exe"; do
        command="$(reg_value "$class_key\shell\open\command" "")"
        [ "$command" = "\"$windir\\qmv-save-game-modifier.exe\" \"%1\"" ] || fail "open command under $class_key: '$command'"
    done
fi

# Each readme's sv4tool lines, run as the player would type them in the
# folder of a park, with the park and folder names of its language.
for readme in "${readmes[@]}"; do
    players="$(mktemp -d)"
    grep -a '^    "%LOCALAPPDATA%\|^    mkdir ' "$dir/$readme" | tr -d '\r' | sed 's/$/\r/' >"$players/readme.bat"
    [ "$(grep -c sv4tool "$players/readme.bat")" -ge 3 ] || fail "$readme gives no sv4tool lines: $(cat "$players/readme.bat")"
    park="$(sed -n 's/.*sv4tool" info "\(.*\.SV4\)".*/\1/p' "$players/readme.bat")"
    folder="$(sed -n 's/^    mkdir \([^ ]*\)\r$/\1/p' "$players/readme.bat")"
    [ -n "$park" ] && [ -n "$folder" ] || fail "$readme names no park for info or no folder for convert"
    wine "$dir/sv4tool.exe" sample -o "$players/$park" </dev/null >/dev/null
    (cd "$players" && wine cmd /c readme.bat </dev/null >readme.out 2>&1) || true
    grep -q 'sound saved game' "$players/readme.out" || fail "$readme: the info line did not run: $(cat "$players/readme.out")"
    [ -f "$players/$folder/$park" ] || fail "$readme: the convert line wrote nothing: $(cat "$players/readme.out")"
    grep -q '^Usage: sv4tool' "$players/readme.out" || fail "$readme: the --help line did not run"
    rm -rf "$players"
done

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
    # Uninstalling now removes nothing, and says why (its exit code, which
    # only a run in place with _?= gives back).
    printf '"%s\\Uninstall.exe" /S _?=%s\r\nexit /b %%ERRORLEVEL%%\r\n' "$windir" "$windir" >"$dir/../uninstall-now.bat"
    code=0
    wine cmd /c "$(winepath -w "$dir/../uninstall-now.bat")" </dev/null >/dev/null 2>&1 || code=$?
    rm -f "$dir/../uninstall-now.bat"
    [ "$code" != 0 ] || fail "the uninstaller reported success while the program ran"
    echo "uninstalling while the program ran: exit $code"
    for f in qmv-save-game-modifier.exe sv4tool.exe "${readmes[@]}" Uninstall.exe; do
        [ -f "$dir/$f" ] || fail "uninstalling while the program ran removed $f"
    done
    wine reg query "$key" >/dev/null 2>&1 || fail "uninstalling while the program ran removed the uninstall entry"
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
if [ "$window_in_zip" = 1 ]; then
    for ext in SV4 TD4; do
        if has_value "$classes\.$ext\OpenWithProgids" "$progid"; then fail "still under Open with for .$ext"; fi
    done
    for class_key in "$classes\\$progid" "$classes\Applications\qmv-save-game-modifier.exe"; do
        if wine reg query "$class_key" >/dev/null 2>&1; then fail "$class_key is still there"; fi
    done
    [ "$(reg_value "$classes\.SV4" "")" = TestGame.Park ] || fail "the uninstaller removed the game's .SV4 association"
fi

# Every other language: the user language picks it, the uninstaller keeps it.
for lang in $(sed -n 's/^!insertmacro MUI_LANGUAGE ".*" ; \([A-Za-z_]*\)\r*$/\1/p' "$texts"); do
    case "$lang" in *_*) locale="$lang" ;; *) locale="${lang}_$(tr a-z A-Z <<<"$lang")" ;; esac
    LANG="$locale.UTF-8" LC_ALL="$locale.UTF-8" wine "$setup" /S </dev/null
    [ -f "$dir/sv4tool.exe" ] || fail "the installer in $lang installed nothing"
    [ "$(uninstall_language)" != 1033 ] || fail "the installer in $lang kept English for the uninstaller"
    if [ "$window_in_zip" = 1 ]; then
        name="$(reg_text "$classes\\$progid")"
        [ "$name" = "$(installer_text "$lang" SavedPark)" ] || fail "the installer in $lang named the file type '$name'"
    fi
    LANG="$locale.UTF-8" LC_ALL="$locale.UTF-8" wine "$dir/Uninstall.exe" /S </dev/null
    wait_until "the uninstaller in $lang to remove $dir" test ! -e "$dir"
    if wine reg query "$key" >/dev/null 2>&1; then fail "the uninstaller in $lang left the uninstall entry"; fi
    echo "installed and uninstalled in $lang ($locale)"
done

wine reg delete "$classes\.SV4" /f >/dev/null 2>&1 || true
echo "installed, ran and uninstalled"
