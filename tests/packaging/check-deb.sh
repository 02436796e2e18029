#!/usr/bin/env bash
# Builds the Debian package from the finished build, installs it with dpkg
# into a scratch root, and checks what a user's machine would get.
#   check-deb.sh BUILD_DIR SCRATCH IDS_FILE
set -uo pipefail
BUILD="$1"
SCRATCH="$2"
IDS="$3"
source "$IDS"
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# cpack packs what is built and builds nothing, so that this test never
# relinks a program that another test is running.
for program in "$PROGRAM_ID" sv4tool; do
    [ -x "$BUILD/bin/$program" ] || { echo "$BUILD/bin/$program is not built; build it before this test"; exit 1; }
done

rm -rf "$SCRATCH"
mkdir -p "$SCRATCH"
if ! cpack -G DEB --config "$BUILD/CPackConfig.cmake" -B "$SCRATCH/out" > "$SCRATCH/cpack.log" 2>&1; then
    cat "$SCRATCH/cpack.log"
    exit 1
fi
debs=("$SCRATCH"/out/*.deb)
[ "${#debs[@]}" -eq 1 ] && [ -f "${debs[0]}" ] || { echo "expected one .deb, got: ${debs[*]}"; exit 1; }
deb="${debs[0]}"
arch="$(dpkg --print-architecture)"
[ "$(basename "$deb")" = "${PACKAGE_NAME}_${PACKAGE_VERSION}_${arch}.deb" ] || fail "unexpected file name $(basename "$deb")"

# Control fields: the Qt 6 runtime must be pulled in by the package itself.
[ "$(dpkg-deb -f "$deb" Package)" = "$PACKAGE_NAME" ] || fail "Package is not $PACKAGE_NAME"
[ "$(dpkg-deb -f "$deb" Version)" = "$PACKAGE_VERSION" ] || fail "Version is not $PACKAGE_VERSION"
depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
depend_names="$(echo "$depends" | tr ',|' '\n\n' | awk '{print $1}')"
for lib in libqt6core6 libqt6gui6 libqt6widgets6 libstdc++6 libc6; do
    echo "$depend_names" | grep -qxF "$lib" || fail "Depends lacks $lib"
done

# Files: owned by root, nothing outside /usr.
listing="$(dpkg-deb -c "$deb")"
if echo "$listing" | awk '{print $2}' | grep -vq '^root/root$'; then fail "files not owned by root:"$'\n'"$listing"; fi
if echo "$listing" | awk '{print $6}' | grep -vq '^\./usr/'; then fail "files outside /usr:"$'\n'"$listing"; fi

# Install with dpkg itself, into an empty root with its own database.
root="$SCRATCH/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
if ! dpkg --root="$root" --log=/dev/null --force-depends --force-not-root \
        --no-triggers -i "$deb" > "$SCRATCH/dpkg.log" 2>&1; then
    cat "$SCRATCH/dpkg.log"
    fail "dpkg could not install the package"
fi
dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Status}\n' "$PACKAGE_NAME" | grep -q "install ok installed" \
    || fail "dpkg does not list $PACKAGE_NAME as installed"

bash "$HERE/check-layout.sh" "$root" "$IDS" || fail "the installed package is not laid out as its launcher says"

# The programs run from where the package put them: no path into the
# build tree, every library found on this system.
for program in "$root/usr/bin/$PROGRAM_ID" "$root/usr/bin/sv4tool"; do
    [ -x "$program" ] || { fail "the package lacks $program"; continue; }
    if readelf -d "$program" | grep -Eq 'R(UN)?PATH'; then fail "$program carries a library search path"; fi
    if ldd "$program" | grep -q 'not found'; then fail "$program misses libraries: $(ldd "$program" | grep 'not found')"; fi
done
if [ -x "$root/usr/bin/sv4tool" ]; then
    version="$("$root/usr/bin/sv4tool" --version 2>&1)" || fail "sv4tool --version failed: $version"
    [ "$version" = "sv4tool ${PACKAGE_VERSION%-*}" ] || fail "sv4tool --version says '$version'"
fi
if [ -x "$root/usr/bin/$PROGRAM_ID" ]; then
    # The window program has no way to quit from outside; still running
    # after a few seconds means it started.
    mkdir -p "$SCRATCH/home"
    HOME="$SCRATCH/home" QT_QPA_PLATFORM=offscreen timeout 3 "$root/usr/bin/$PROGRAM_ID" > "$SCRATCH/run.log" 2>&1
    rc=$?
    [ "$rc" -eq 124 ] || { cat "$SCRATCH/run.log"; fail "$PROGRAM_ID ended by itself with exit code $rc"; }
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures problem(s) with $deb"
    exit 1
fi
echo "$deb is sound"
