#!/bin/bash
# Fails when a product source writes again a text that the description
# holds: every designed text is written once, in description/.
# Usage: texts-written-once.sh SOURCE_DIR
set -euo pipefail
root=${1:?source dir}
cd "$root"

# The string literals of C++ and JavaScript sources (those in double
# quotes), adjacent ones joined, one a line,
# escapes left as written. Preprocessor lines and comment lines are skipped.
literals() {
    perl -0777 -ne '
        s{^\s*#.*$}{}mg;
        s{^\s*//.*$}{}mg;
        while (/((?:(?:L|u8|u)?"(?:[^"\\\n]|\\.)*"\s*)+)/g) {
            my $run = $1; my $text = "";
            $text .= $1 while $run =~ /"((?:[^"\\\n]|\\.)*)"/g;
            print "$text\n";
        }' "$@"
}

# Designed texts: those with a letter in them, but not object names
# ("OpenItem", "SaveBtn", "FileMenu", "Edit1"), which the windows look
# controls up by.
designed=$(literals description/*.cpp | grep '[A-Za-z]' | grep -Ev '^[A-Za-z]+(Item|Btn|Menu|[0-9])$' | sort -u)

status=0
while IFS= read -r file; do
    while IFS= read -r literal; do
        [ -n "$literal" ] || continue
        while IFS= read -r text; do
            # A word as short as "OK" may mean something else on the command
            # line; a long text is found inside a longer one too.
            if [ ${#text} -lt 4 ] && [[ "$file" == cli/* || "$file" == document/Details.cpp ]]; then
                continue
            fi
            # On the page a single word ("saved", "path") names a message or
            # a key more often than it says something.
            if [[ "$file" == web/* && "$text" != *" "* ]]; then
                continue
            fi
            if [ "$literal" = "$text" ] || { [ ${#text} -ge 20 ] && [[ "$literal" == *"$text"* ]]; }; then
                echo "$file writes \"$literal\", a text of description/ (\"$text\")"
                status=1
            fi
        done <<<"$designed"
    done < <(literals "$file" | sort -u)
done < <({ find app dialogs win32 cli document web -name '*.cpp' -o -name '*.h'; find web -maxdepth 1 -name '*.js'; } | sort)

[ $status -eq 0 ] && echo "every designed text is written once, in description/"
exit $status
