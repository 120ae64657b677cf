#!/usr/bin/env bash
# Starts the demo: the stand-in office web service with the demo office on a fixed
# loopback port, then the client from the build's program folder pointed at it; the
# service stops when the client ends.
set -euo pipefail
BUILD="$(cd "$1" && pwd)"; shift || true
BIN="$BUILD/bin"
DEMO="$BUILD/demo"
PORT="${DARVELL_DEMO_PORT:-8443}"
mkdir -p "$DEMO" "$BIN/log" "$BIN/txt"

# The service writes its test CA to $DEMO and points the client's settings at itself.
"$BIN/standin-office" --host 127.0.0.1 --port "$PORT" --cert-dir "$DEMO" \
    --client-ini "$BIN/Darvell.ini" >"$DEMO/standin-office.log" 2>&1 &
SERVICE=$!
trap 'kill "$SERVICE" 2>/dev/null || true; wait "$SERVICE" 2>/dev/null || true' EXIT

for _ in $(seq 1 300); do
    grep -q "listening on" "$DEMO/standin-office.log" 2>/dev/null && break
    if ! kill -0 "$SERVICE" 2>/dev/null; then
        echo "demo: the stand-in office service did not start:" >&2
        cat "$DEMO/standin-office.log" >&2
        exit 1
    fi
    sleep 0.1
done
echo "demo: $(cat "$DEMO/standin-office.log")"
# The demo keeps its remembered login and key apart from the user's own settings, and
# signs in by itself.
export DARVELL_REGISTRY_DIR="$DEMO/registry" XDG_DATA_HOME="$DEMO/data"
"$BIN/darvell-demo-seed" "$BIN"
echo "demo: signing in as the demo office (phone 0212345601, id demo, password demo1234)"

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && "${QT_QPA_PLATFORM:-}" == "" ]]; then
    echo "demo: no display; starting under xvfb-run" >&2
    xvfb-run -a "$BIN/Darvell" "$@"
else
    "$BIN/Darvell" "$@"
fi
