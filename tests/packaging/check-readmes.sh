#!/usr/bin/env bash
# The players' readme in each language tells what the English one tells:
# the same sv4tool commands with the same options, the same programs, files
# and folder, and the version where the English has it. Every language of
# the catalogs has its readme, in valid UTF-8.
#   check-readmes.sh README_FOLDER "LANGUAGES"
set -uo pipefail
dir="$1"
languages="$2"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The words a player types or looks for, whatever the language around them:
# each sv4tool line's command and options (file and folder names are the
# language's own), then the names of programs, files and folders.
commands() {
    grep -a '^    ' "$1" | grep -a 'sv4tool"' | sed 's/.*sv4tool"//' | tr ' ' '\n' |
        grep -aE '^(info|convert|decode|encode|map|sample|-.*|\*.*)$' | tr '\n' ' '
    echo
    grep -aoE '[A-Za-z0-9@.-]+\.exe|\.SV4|\.TD4|AppData\\Local\\Programs\\QMV Save Game Modifier|%LOCALAPPDATA%|@VERSION@|Alt\+X|\bPATH\b|\bcmd\b' "$1" |
        sort -u | tr '\n' ' '
    echo
}

english="$(commands "$dir/README.txt")"
[ -n "$(echo "$english" | head -1 | tr -d ' ')" ] || fail "no sv4tool command found in the English readme"
shopt -s nullglob
readmes=("$dir"/README.*.txt)
for lang in $languages; do
    [ -f "$dir/README.$lang.txt" ] || fail "no readme for $lang: translate README.txt into README.$lang.txt"
done
for readme in "${readmes[@]}"; do
    name="$(basename "$readme")"
    iconv -f UTF-8 -t UTF-8 "$readme" >/dev/null 2>&1 || fail "$name is not valid UTF-8"
    translated="$(commands "$readme")"
    if [ "$translated" != "$english" ]; then
        fail "$name does not name what README.txt names:"$'\n'"$(diff <(echo "$english") <(echo "$translated"))"
    fi
done

if [ "$failures" -ne 0 ]; then
    echo "$failures problem(s) with the readmes in $dir"
    exit 1
fi
echo "the ${#readmes[@]} translated readmes name what README.txt names"
