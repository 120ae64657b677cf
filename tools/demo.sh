#!/usr/bin/env bash
# Starts the demo: the client from the build's program folder.
set -euo pipefail
BUILD="$1"; shift || true
BIN="$BUILD/bin"
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && "${QT_QPA_PLATFORM:-}" == "" ]]; then
    echo "demo: no display; starting under xvfb-run" >&2
    exec xvfb-run -a "$BIN/Darvell" "$@"
fi
exec "$BIN/Darvell" "$@"
