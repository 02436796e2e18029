# Shared by the scripts that drive the Windows program under Wine on a
# virtual X display: sourced, not run. Every wait polls with a bound.

for tool in Xvfb xdotool wine winepath wineserver; do
    command -v "$tool" > /dev/null || { echo "$0: $tool is not installed" >&2; exit 1; }
done

export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

fail() {
    echo "$(basename "$0"): $*" >&2
    exit 1
}

# Polls "$@" every 0.1 s for at most $TIMEOUT seconds (20 by default).
poll() {
    local tries=$((${TIMEOUT:-20} * 10))
    while [ "$tries" -gt 0 ]; do
        if "$@"; then return 0; fi
        sleep 0.1
        tries=$((tries - 1))
    done
    return 1
}

# A display of our own ($1: its size); its number comes back once the
# server listens. Sets DISPLAY and XVFB_PID.
start_display() {
    exec 3> "$WORK/display"
    Xvfb -displayfd 3 -screen 0 "${1:-1024x768}x24" -nolisten tcp > "$WORK/xvfb.log" 2>&1 &
    XVFB_PID=$!
    exec 3>&-
    TIMEOUT=30 poll test -s "$WORK/display" || fail "Xvfb did not start"
    export DISPLAY=":$(head -n1 "$WORK/display")"
    TIMEOUT=30 poll xdotool getmouselocation > /dev/null 2>&1 || fail "the X display $DISPLAY does not answer"
}

# The Wine prefix $WINEPREFIX, made on first use, and its server started
# before the program with its output away from the caller's (a test
# runner's pipe would stay open).
start_wine() {
    mkdir -p "$WINEPREFIX"
    WINEPREFIX="$(realpath "$WINEPREFIX")"
    export WINEPREFIX
    wineserver -k 2> /dev/null || true
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        wineboot -i > "$WORK/wineboot.log" 2>&1 < /dev/null || fail "wineboot failed (see $WORK/wineboot.log)"
    fi
    # Wine's own faces (fonts-wine): Debian's Wine does not find them where
    # the package puts them, but does in the prefix's font folder. Without
    # them the dialog face falls back and the title bars lose their glyphs.
    if [ -d /usr/share/wine/fonts ] && [ -d "$WINEPREFIX/drive_c/windows/Fonts" ]; then
        cp -n /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2> /dev/null || true
    fi
    wine cmd /c exit > /dev/null 2>&1 < /dev/null || true
}

# Only this script's own prefix: nothing else runs in it.
stop_wine() { wineserver -k 2> /dev/null || true; }

win() { winepath -w "$1" 2> /dev/null; }

# The window whose title is exactly $1, visible; prints its id.
window_id() { xdotool search --onlyvisible --name "^$1\$" 2> /dev/null | head -n1; }
has_window() { [ -n "$(window_id "$1")" ]; }
no_window() { [ -z "$(window_id "$1")" ]; }
wait_window() {
    TIMEOUT="${2:-20}" poll has_window "$1" || fail "no window titled '$1' appeared"
    window_id "$1"
}

# No window manager: the window is given the keyboard before keys are sent.
keys_to() {
    local id="$1"
    shift
    xdotool windowfocus --sync "$id"
    xdotool key --clearmodifiers "$@"
}

# Sends keys to the window titled $MAIN_TITLE until the dialog titled $1
# shows (a menu that opened late may have missed them); prints its id.
open_with_keys() {
    local title="$1" main attempt
    shift
    for attempt in 1 2 3; do
        main="$(wait_window "$MAIN_TITLE")"
        keys_to "$main" "$@"
        if TIMEOUT=15 poll has_window "$title"; then
            window_id "$title"
            return 0
        fi
        # Close whatever menu is open, and try again.
        keys_to "$main" Escape Escape
    done
    fail "the dialog '$title' did not open"
}

# File > Open..., the path $1 typed into the dialog; waits for the window
# to take the file's name $2 in its title, which becomes $MAIN_TITLE.
open_park() {
    local dialog
    dialog="$(open_with_keys "Open" alt+f o)"
    xdotool windowfocus --sync "$dialog"
    xdotool type --delay 15 "$(win "$1")"
    xdotool key Return
    MAIN_TITLE="QMV Save Game Modifier - $2"
    wait_window "$MAIN_TITLE" 30 > /dev/null
}

program_gone() { ! kill -0 "$PROGRAM_PID" 2> /dev/null; }

# For a script that drives the program (its arguments: PROGRAM.exe
# WINDOW-CHECK.exe): PROGRAM and CHECK, the prefix (QMV_WINDOW_TEST_PREFIX,
# by default wine-prefix-window beside the build's bin folder), a work
# folder WORK, and at exit the program ended, Wine and the display stopped,
# and the work folder removed once the script has set passed=1, else kept
# with a screenshot.
begin_program_test() {
    PROGRAM="$(realpath "$1")"
    CHECK="$(realpath "$2")"
    export WINEPREFIX="${QMV_WINDOW_TEST_PREFIX:-$(dirname "$PROGRAM")/../wine-prefix-window}"
    WORK="$(mktemp -d)"
    XVFB_PID=""
    PROGRAM_PID=""
    passed=0
    trap end_program_test EXIT
}
end_program_test() {
    if [ "$passed" != 1 ] && [ -n "${DISPLAY:-}" ] && command -v import > /dev/null; then
        import -window root "$WORK/screen.png" 2> /dev/null || true
    fi
    [ -n "$PROGRAM_PID" ] && kill "$PROGRAM_PID" 2> /dev/null || true
    stop_wine
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2> /dev/null || true
    wait 2> /dev/null || true
    if [ "$passed" = 1 ]; then
        rm -rf "$WORK"
    else
        echo "$(basename "$0"): work folder kept: $WORK" >&2
    fi
}
