#!/usr/bin/env bash
# Runs fuzz targets from their seed corpus (which the build writes into
# DIR/fuzz-corpus) and regression files.
#
#   fuzz/run.sh [--build DIR] [--seconds N] [TARGET...]
#
# DIR is a build configured with clang and -DQMV_BUILD_FUZZ=ON (default:
# build-asan beside this folder); N seconds per target (default 30); the
# targets default to all of them. Inputs the fuzzer finds go to
# DIR/fuzz-work/TARGET, never into the repository; a crashing input is
# written to DIR/fuzz-findings/ and the run fails.
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
BUILD="$HERE/../build-asan"
SECONDS_EACH="${QMV_FUZZ_SECONDS:-30}"
TARGETS=()
while [ $# -gt 0 ]; do
    case "$1" in
    --build) BUILD="$2"; shift 2 ;;
    --seconds) SECONDS_EACH="$2"; shift 2 ;;
    -h|--help) sed -n '2,12p' "$0"; exit 0 ;;
    *) TARGETS+=("$1"); shift ;;
    esac
done
[ "${#TARGETS[@]}" -gt 0 ] || TARGETS=(decoder roundtrip scenery edit_scenery)

# The longest input each target is given: a few whole coded park maps for
# the map and document targets, more than two progress steps for the codec.
max_len() {
    case "$1" in
    decoder) echo 8192 ;;
    roundtrip) echo 12000 ;;
    *) echo 16384 ;;
    esac
}

# The document target writes two small files per input; in memory that
# costs no disk flush.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
    export TMPDIR=/dev/shm
fi

# A freed block stays poisoned while the next 32 MB are freed, dozens of
# inputs; the default 256 MB only makes every input touch fresh pages, which
# doubles the time of a short one. A caller's ASAN_OPTIONS come after.
export ASAN_OPTIONS="quarantine_size_mb=32${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
# Known leaks of the toolkit, if any, are listed there with their reason.
export LSAN_OPTIONS="suppressions=$HERE/../tests/reliability/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"

status=0
for target in "${TARGETS[@]}"; do
    binary="$BUILD/bin/fuzz_$target"
    if [ ! -x "$binary" ]; then
        echo "fuzz_$target: not built in $BUILD" >&2
        status=1
        continue
    fi
    work="$BUILD/fuzz-work/$target"
    findings="$BUILD/fuzz-findings"
    mkdir -p "$work" "$findings"
    seeds="$BUILD/fuzz-corpus/$target"
    if [ ! -d "$seeds" ]; then
        echo "fuzz_$target: no seed corpus in $seeds (build the target fuzz_corpus)" >&2
        status=1
        continue
    fi
    dirs=("$work" "$seeds")
    [ -d "$HERE/regressions/$target" ] && dirs+=("$HERE/regressions/$target")
    log="$BUILD/fuzz-work/$target.log"
    echo "fuzz_$target: ${SECONDS_EACH}s from ${dirs[*]:1}"
    # -timeout: one input taking longer than that counts as a hang.
    # -entropic_scale_per_exec_time: quick inputs are mutated more often;
    # a whole park map costs a hundred times a short file.
    if "$binary" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 \
        -entropic_scale_per_exec_time=1 \
        -max_len="$(max_len "$target")" -print_final_stats=1 \
        -artifact_prefix="$findings/$target-" "${dirs[@]}" >"$log" 2>&1; then
        grep -E '^stat::number_of_executed_units|^Done ' "$log" | sed "s/^/  /" || true
    else
        echo "fuzz_$target FAILED; the last lines of $log:" >&2
        tail -n 60 "$log" >&2
        status=1
    fi
done
exit $status
