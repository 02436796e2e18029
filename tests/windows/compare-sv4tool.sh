#!/usr/bin/env bash
# sv4tool.exe under Wine and the Linux sv4tool, given the same files and
# arguments, must print the same bytes, end with the same exit code and
# write the same files.
#   compare-sv4tool.sh <sv4tool.exe> <scratch folder>
# The Linux one is $QMV_LINUX_BUILD_DIR/bin/sv4tool; without it the test is
# skipped (exit 77).
set -uo pipefail
exe="$1" scratch="$2"
linux="${QMV_LINUX_BUILD_DIR:-}/bin/sv4tool"
if [ -z "${QMV_LINUX_BUILD_DIR:-}" ] || [ ! -x "$linux" ]; then
    echo "skipped: no Linux sv4tool to compare with; set QMV_LINUX_BUILD_DIR to a Linux build folder" \
        "(scripts/test-windows uses build/)"
    exit 77
fi
export WINEDEBUG=-all
# Wine turns the arguments into wide characters by the locale: UTF-8.
export LC_ALL=C.UTF-8
# English on both sides, whatever language the machine's user reads: the
# C locale makes Wine's display language English, and sv4tool.exe would
# still follow a LANGUAGE.
unset LANGUAGE

rm -rf "$scratch"
mkdir -p "$scratch/linux" "$scratch/windows" "$scratch/results/linux" "$scratch/results/windows"
n=0
# Runs one case on both sides, each in its own folder, with the same
# relative names; what it prints and its exit code go to results/.
case_() {
    n=$((n + 1))
    local id
    id="$(printf '%02d' "$n")"
    echo "$*" >"$scratch/results/linux/$id.args"
    echo "$*" >"$scratch/results/windows/$id.args"
    (cd "$scratch/linux" && "$linux" "$@" >"../results/linux/$id.out" 2>"../results/linux/$id.err" </dev/null
        echo $? >"../results/linux/$id.code")
    (cd "$scratch/windows" && wine "$exe" "$@" >"../results/windows/$id.out" 2>"../results/windows/$id.err" </dev/null
        echo $? >"../results/windows/$id.code")
}
# The same input file on both sides.
both() { cp "$1" "$scratch/linux/$2" && cp "$1" "$scratch/windows/$2"; }

# Inputs: samples written by each side (compared too), a damaged one, one
# that is no saved game, an empty one, names in other scripts.
case_ sample -o park.SV4
case_ sample --seed 7 -o "Forêt été.SV4"
case_ sample --seed 3 -o "遊園地.TD4"
case_ sample -o park.SV4
case_ sample --force -o park.SV4
cp "$scratch/linux/park.SV4" "$scratch/damaged.SV4"
printf '\x5a' | dd of="$scratch/damaged.SV4" bs=1 seek=100 conv=notrunc status=none
both "$scratch/damaged.SV4" damaged.SV4
head -c 3000 /dev/zero | tr '\0' 'x' >"$scratch/text.SV4"
both "$scratch/text.SV4" text.SV4
: >"$scratch/empty.SV4"
both "$scratch/empty.SV4" empty.SV4

case_ --version
case_ --help
for command in info convert decode encode map sample; do
    case_ "$command" --help
done
case_
case_ frobnicate
case_ convert --roads
case_ map park.SV4 -o p.png --scale 0

case_ info park.SV4 "Forêt été.SV4" "遊園地.TD4" damaged.SV4 text.SV4 empty.SV4
case_ info --json park.SV4 "Forêt été.SV4" damaged.SV4 text.SV4 empty.SV4
case_ convert --roads --sphinx --mine-shaft --repair "Forêt été.SV4" -o "Forêt converted.SV4"
case_ convert --repair park.SV4 -o "Forêt converted.SV4"
case_ convert --dry-run --roads park.SV4 "遊園地.TD4"
case_ convert --roads damaged.SV4 -o out.SV4
mkdir -p "$scratch/linux/out" "$scratch/windows/out"
case_ convert --sphinx -d out park.SV4 "遊園地.TD4"
cp "$scratch/linux/遊園地.TD4" "$scratch/linux/copy.TD4" && cp "$scratch/windows/遊園地.TD4" "$scratch/windows/copy.TD4"
case_ convert --mine-shaft --in-place copy.TD4
case_ decode park.SV4 -o park.raw
case_ encode park.raw -o again.SV4
case_ encode park.raw -o again.bin --as x.TD4
case_ map "遊園地.TD4" -o "地図.png" --scale 2
case_ map park.SV4 -o park.png
case_ map text.SV4 -o text.png

status=0
if ! diff -r "$scratch/results/linux" "$scratch/results/windows"; then
    echo "FAIL: sv4tool.exe printed something else or ended otherwise (results in $scratch/results)"
    status=1
fi
if ! diff -r "$scratch/linux" "$scratch/windows"; then
    echo "FAIL: sv4tool.exe wrote other files (in $scratch)"
    status=1
fi
[ "$status" = 0 ] && echo "$n cases: same output, exit codes and files"
exit $status
