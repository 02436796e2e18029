# Shared by scripts/run and scripts/test: installs what is missing, then
# configures and builds in build/. Sourced, not run.

set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${QMV_BUILD_DIR:-$ROOT/build}"
JOBS="${QMV_JOBS:-2}"

qmv_sudo() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Installs the Debian packages given that are not installed yet.
qmv_need_packages() {
    local missing=()
    local p
    for p in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$p")
        fi
    done
    if [ "${#missing[@]}" -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        qmv_sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
        qmv_sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
    fi
}

# gettext builds the catalogs in; appstream and shared-mime-info bring the
# rules by which it translates the metadata and the file type;
# qt6-translations-l10n: the toolkit's own texts (file dialogs, buttons) in
# the player's language, which the window loads at start.
QMV_BUILD_PACKAGES=(g++ make cmake pkg-config qt6-base-dev libgl-dev fonts-dejavu-core libgtest-dev libgmock-dev googletest libbenchmark-dev
    libcli11-dev nlohmann-json3-dev libstb-dev libtiff-dev gettext appstream shared-mime-info qt6-translations-l10n)
# Only the tests need these.
QMV_TEST_PACKAGES=(xvfb xauth xdotool clang libclang-rt-14-dev valgrind
    desktop-file-utils appstream shared-mime-info dpkg-dev file binutils
    at-spi2-core python3-pyatspi dbus-daemon)
# scripts/package needs these; scripts/screenshots also imagemagick.
QMV_PACKAGE_PACKAGES=(dpkg-dev file binutils)
# The Windows edition (scripts/build-windows, scripts/package-windows and the
# Windows stage of scripts/test): the cross compiler, googletest's sources
# (/usr/src/googletest) built with it, Wine to run the tests, and the
# packagers; Wine's own fonts (the dialog face, the title-bar glyphs) so the
# window looks the same on every machine.
QMV_WINDOWS_PACKAGES=(cmake make g++-mingw-w64-x86-64-posix googletest wine wine64 fonts-wine nsis zip unzip
    libcli11-dev nlohmann-json3-dev libstb-dev gettext)

qmv_configure_and_build() {
    if [ ! -f "$BUILD/CMakeCache.txt" ]; then
        cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
    fi
    cmake --build "$BUILD" -j"$JOBS"
}
