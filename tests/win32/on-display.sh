#!/usr/bin/env bash
# Runs a Windows unit test that makes windows under Wine, on a virtual X
# display and in a Wine prefix of its own (beside the test's bin folder).
#
#   on-display.sh TEST.exe [ARGUMENTS...]
set -euo pipefail

PROGRAM="$(realpath "$1")"
shift
source "$(dirname "$0")/wine-x11.sh"
export WINEPREFIX="${QMV_UNIT_WINDOW_PREFIX:-$(dirname "$PROGRAM")/../wine-prefix-unit-window}"

WORK="$(mktemp -d)"
XVFB_PID=""
cleanup() {
    stop_wine
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2> /dev/null || true
    wait 2> /dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT

start_display 1024x768
start_wine
wine "$PROGRAM" "$@" < /dev/null
