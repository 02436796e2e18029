#!/usr/bin/env bash
# The desktop's own validators on the installed launcher and metadata:
# errors and warnings fail, hints pass.
#   validate-metadata.sh ROOT IDS_FILE
set -uo pipefail
ROOT="$1"
source "$2"
status=0

desktop="$ROOT/usr/share/applications/$PROGRAM_ID.desktop"
out="$(desktop-file-validate "$desktop" 2>&1)" || status=1
echo "$out"
if echo "$out" | grep -qE ": (error|warning):"; then status=1; fi

# validate-tree also checks that the launcher the metadata names is there.
appstreamcli validate --no-net "$ROOT/usr/share/metainfo/$APPSTREAM_ID.metainfo.xml" || status=1
appstreamcli validate-tree --no-net "$ROOT/usr" || status=1

exit $status
