#!/usr/bin/env bash
# Every catalog of po/LINGUAS is valid (placeholders, plural forms, one
# access key where the English has one), complete for the template the build
# made (no text missing, untranslated or fuzzy), and every PO file is listed.
# Usage: check-catalogs.sh SOURCE_DIR TEMPLATE
set -u
po="$1/po"
pot="$2"
failed=0
fail() { echo "$*"; failed=1; }
languages=$(grep -E '^[a-zA-Z]' "$po/LINGUAS")
for file in "$po"/*.po; do
    [ -e "$file" ] || continue
    lang=$(basename "$file" .po)
    grep -qx "$lang" <<<"$languages" || fail "$lang.po is not listed in po/LINGUAS"
done
for lang in $languages; do
    file="$po/$lang.po"
    [ -f "$file" ] || { fail "po/LINGUAS lists $lang, but po/$lang.po is missing"; continue; }
    msgfmt --check --check-accelerators='&' -o /dev/null "$file" 2>&1 | sed "s|^|$lang: |" | grep . && failed=1
    msgcmp "$file" "$pot" 2>&1 | sed "s|^|$lang: |" | grep . && failed=1
    untranslated=$(msgattrib --untranslated --no-obsolete "$file" | grep -c '^msgid ' || true)
    fuzzy=$(msgattrib --only-fuzzy --no-obsolete "$file" | grep -c '^msgid ' || true)
    # msgattrib prints the header with any entry it keeps.
    [ "$untranslated" -le 1 ] || fail "$lang: $((untranslated - 1)) texts untranslated"
    [ "$fuzzy" -le 1 ] || fail "$lang: $((fuzzy - 1)) fuzzy texts"
    grep -q '^#~' "$file" && fail "$lang: obsolete texts left (msgattrib --no-obsolete)"
done
exit $failed
