#!/usr/bin/env bash
# Installs the build into a fresh scratch root, as a distribution would.
#   install-tree.sh BUILD_DIR ROOT
set -euo pipefail
rm -rf "$2"
DESTDIR="$2" cmake --install "$1" --prefix /usr > "$2.log" || { cat "$2.log"; exit 1; }
