#!/usr/bin/env bash
# sv4tool.exe as a Windows console user meets it, under Wine: links,
# names Windows changes, wildcards, "/" paths, device names, and two runs
# on one file at once.
#   sv4tool-windows.sh <sv4tool.exe> <scratch folder>
set -uo pipefail
exe="$1" scratch="$2"
export WINEDEBUG=-all LC_ALL=C.UTF-8
# The texts expected are English: Wine's display language follows the C
# locale, and sv4tool.exe would still follow a LANGUAGE.
unset LANGUAGE
rm -rf "$scratch" && mkdir -p "$scratch" && cd "$scratch" || exit 1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
tool() { wine "$exe" "$@" >out.txt 2>err.txt </dev/null; code=$?; }
expect() { # expect CODE TEXT: the last run's exit code, and text in what it printed
    [ "$code" = "$1" ] || fail "exit $code, not $1: $(cat out.txt err.txt)"
    grep -qF -- "$2" out.txt err.txt || fail "no '$2' in: $(cat out.txt err.txt)"
}
trailer() { wine "$exe" info "$1" </dev/null | grep '^  trailer' | grep -o 'matches [A-Z0-9]*'; }
leftovers() { find . -name '.qmv-*' | grep . && fail "temporary files left: $*"; }

wine "$exe" sample -o park.SV4 </dev/null >/dev/null || exit 1
cp park.SV4 x.TD4

# A link stays a link, and the file it leads to gets the new bytes.
mkdir game mine
cp park.SV4 game/Forest.SV4
ln -s ../game/Forest.SV4 mine/Forest.SV4
tool convert --roads --in-place 'mine\Forest.SV4'
expect 0 "(in place): roads 464"
[ -L mine/Forest.SV4 ] || fail "the link was replaced by a file"
[ "$(readlink mine/Forest.SV4)" = ../game/Forest.SV4 ] || fail "the link leads elsewhere now"
{ [ -f game/Forest.SV4 ] && ! cmp -s park.SV4 game/Forest.SV4; } || fail "the linked file did not get the new bytes"
tool convert --roads -o 'mine\Forest.SV4' --force x.TD4
expect 0 "x.TD4 -> mine\\Forest.SV4"
[ -L mine/Forest.SV4 ] || fail "the link was replaced by a file (-o)"
leftovers links

# The trailer follows the name the file gets: Windows drops trailing dots
# and spaces.
tool convert --roads -o 'z.TD4.' x.TD4
expect 0 "x.TD4 -> z.TD4.: roads 464"
grep -q warning err.txt && fail "a warning about the trailer: $(cat err.txt)"
[ -f z.TD4 ] && [ "$(trailer z.TD4)" = "matches TD4" ] || fail "z.TD4 has not the TD4 trailer: $(trailer z.TD4)"
wine "$exe" decode park.SV4 -o park.raw </dev/null >/dev/null
tool encode park.raw -o 'e.TD4 .'
expect 0 "with the trailer of a TD4 file"
[ "$(trailer e.TD4)" = "matches TD4" ] || fail "e.TD4 has not the TD4 trailer"

# Wildcards in file arguments, sorted, folder kept; not in option values.
mkdir -p in conv
cp park.SV4 in/b.SV4 && cp park.SV4 in/a.SV4 && cp x.TD4 in/c.TD4 && mkdir in/d.SV4
tool info 'in\*.SV4' 'in/?.TD4'
expect 0 "in\\a.SV4"
[ "$(grep -c '^in' out.txt)" = 3 ] && [ "$(grep '^in' out.txt | tr '\n' ' ')" = 'in\a.SV4 in\b.SV4 in/c.TD4 ' ] ||
    fail "not the three files in order: $(grep '^in' out.txt | tr '\n' ' ')"
tool convert --roads -d conv 'in\*.SV4'
expect 0 "in\\b.SV4 -> conv/b.SV4"
[ -f conv/a.SV4 ] && [ -f conv/b.SV4 ] || fail "-d with a wildcard wrote $(ls conv)"
tool info '*.XYZ'
expect 1 "Cannot open file *.XYZ: no file matches this pattern"
# A pattern that matches nothing is reported, and the others still count.
rm -rf conv && mkdir conv
tool convert --roads -d conv 'in\*.SV4' '*.TD9' 'in/?.TD4'
expect 1 "Cannot open file *.TD9: no file matches this pattern"
[ -f conv/a.SV4 ] && [ -f conv/b.SV4 ] && [ -f conv/c.TD4 ] || fail "the other patterns were not converted: $(ls conv)"
# -d joins with the separator the folder is written with.
rm -rf conv && mkdir conv
tool convert --roads -d "$(winepath -w conv | tr -d '\r')" in/a.SV4
expect 0 "$(winepath -w conv | tr -d '\r')\\a.SV4: roads 464"
grep -q 'conv/a.SV4' out.txt && fail "mixed separators: $(cat out.txt)"
tool convert --roads --force -d 'conv/' in/a.SV4
expect 0 "in/a.SV4 -> conv/a.SV4"
# Windows' own way to ask for help.
tool /?
expect 0 "Usage: sv4tool COMMAND"
tool convert /?
expect 0 "Usage: sv4tool convert"
tool convert --roads -o 'w*.SV4' park.SV4
expect 1 "w*.SV4"
[ -z "$(ls w* 2>/dev/null)" ] || fail "an option value was taken as a pattern"

# A path that begins with "/" is a file on the current drive.
tool info "$scratch/park.SV4"
expect 0 "sound saved game"
tool convert --roads --dry-run "/$(basename "$scratch")/nothing.SV4"
expect 1 "Cannot open file"

# Device names: refused at once, without a word of --force.
for device in NUL nul.txt CON AUX COM1 LPT1 'prn.SV4'; do
    for force in "" --force; do
        tool convert --roads -o "$device" $force park.SV4
        expect 1 "Cannot create file $device: not a regular file"
        grep -q -- '--force' err.txt && fail "$device: --force suggested"
    done
done

# Reading a device answers as writing one does, and never waits for it.
for device in CON PRN LPT1.txt COM9 aux.SV4 'in\NUL'; do
    tool info "$device"
    expect 1 "Cannot open file $device: not a regular file"
    tool convert --roads --in-place "$device"
    expect 1 "Cannot open file $device: not a regular file"
done

# A park in the root of a drive (C: is a folder of the Wine prefix here),
# whichever way the root is written: in place, and over it with -o.
root_dir="$(winepath -u 'C:\' | tr -d '\r')"
root_name="qmv-rootpark-$$.SV4"
for root in 'C:\' 'C:/' 'C:\.\'; do
    cp park.SV4 "$root_dir/$root_name"
    tool convert --roads --in-place "$root$root_name"
    expect 0 "(in place): roads 464"
    cmp -s park.SV4 "$root_dir/$root_name" && fail "$root: converted in place, but unchanged"
    cp park.SV4 "$root_dir/$root_name"
    tool convert --sphinx -o "$root$root_name" --force x.TD4
    expect 0 "x.TD4 -> $root$root_name"
    cmp -s x.TD4 "$root_dir/$root_name" && fail "$root: written with -o, but unchanged"
done
rm -f "$root_dir/$root_name"
find "$root_dir" -maxdepth 1 -name '.qmv-*' | grep . && fail "temporary files left in the root of C:"

# Paths longer than 260 characters.
long=long
while [ ${#long} -lt 300 ]; do long="$long/a folder with a long name"; done
mkdir -p "$long" && cp park.SV4 "$long/park.SV4"
tool convert --roads --in-place "$long/park.SV4"
expect 0 "(in place): roads 464"
tool info "$long/park.SV4"
expect 0 "sound saved game"
rm -rf long

# Two in-place runs at once: one waits for nothing and is refused, or both
# go one after the other; never is a result lost.
for round in 1 2 3 4 5 6 7 8; do
    cp park.SV4 p.SV4
    wine "$exe" convert --roads --in-place p.SV4 >r.out 2>r.err </dev/null & a=$!
    wine "$exe" convert --sphinx --in-place p.SV4 >s.out 2>s.err </dev/null & b=$!
    wait $a; ra=$?; wait $b; rb=$?
    changes="$(wine "$exe" info p.SV4 </dev/null | grep 'would change')"
    [ "$ra" = 0 ] && ! grep -q 'roads 0' <<<"$changes" && fail "round $round: the roads were lost: $changes"
    [ "$rb" = 0 ] && ! grep -q 'Sphinx 0' <<<"$changes" && fail "round $round: the Sphinx was lost: $changes"
    for r in r s; do
        # Refused at the open, or (where the old file must be closed for
        # the rename, as under Wine) at the rename, when the other run has
        # just opened it: either way the park is as the other run left it.
        if [ -s $r.err ] && ! grep -q -e 'Cannot open file p.SV4' \
            -e 'Cannot create file p.SV4: Access denied; the park was not changed' $r.err; then
            fail "round $round: $(cat $r.err)"
        fi
    done
done
leftovers "after the in-place runs"

[ "$failures" = 0 ] && echo "sv4tool.exe: links, names, wildcards, paths, devices and two writers as expected"
[ "$failures" = 0 ]
