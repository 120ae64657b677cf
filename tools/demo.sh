#!/usr/bin/env bash
# Starts the demo: the stand-in office web service with the demo office on a fixed
# loopback port, then the client pointed at it, which signs in by itself.
#
#   tools/demo.sh BUILD_DIR            the client from the build's program folder
#   tools/demo.sh BUILD_DIR --update   an installed demo one release behind a signed
#                                      release served on loopback: the client offers the
#                                      update, fetchor brings the files up to date and
#                                      starts the client again
#
# The services stop when the client (and, with --update, the updater) has ended.
set -euo pipefail
BUILD="$(cd "$1" && pwd)"
shift || true
UPDATE=""
if [[ "${1:-}" == "--update" ]]; then
    UPDATE=1
    shift
fi
BIN="$BUILD/bin"
DEMO="$BUILD/demo"
PORT="${DARVELL_DEMO_PORT:-8443}"
RELEASE_PORT="${DARVELL_DEMO_RELEASE_PORT:-18480}"
mkdir -p "$DEMO" "$BIN/log" "$BIN/txt"

PIDS=()
cleanup() {
    for pid in "${PIDS[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
}
trap cleanup EXIT

wait_for_line() { # FILE TEXT PID WHAT
    for _ in $(seq 1 600); do
        grep -q "$2" "$1" 2>/dev/null && return 0
        if ! kill -0 "$3" 2>/dev/null; then
            echo "demo: $4 did not start:" >&2
            cat "$1" >&2
            exit 1
        fi
        sleep 0.1
    done
    echo "demo: $4 did not start in time" >&2
    exit 1
}

APPDIR="$BIN"
VERSION_ARGS=()
if [[ -n "$UPDATE" ]]; then
    # An installed copy of the program folder and a newer signed release of it.
    "$BUILD/../tools/demo_release.sh" "$BUILD" "$RELEASE_PORT" >"$DEMO/release.log" 2>&1 &
    PIDS+=($!)
    wait_for_line "$DEMO/release.log" "serving" "${PIDS[-1]}" "the release server"
    grep "demo_release:" "$DEMO/release.log" | sed 's/^demo_release/demo/'
    APPDIR="$DEMO/install"
    new_version="$(sed -n 's/.*(version \([0-9.]*\)).*/\1/p' "$DEMO/release.log" | head -1)"
    VERSION_ARGS=(--version "$new_version")
fi

# The service writes its test CA to $DEMO and points the client's settings at itself.
"$BIN/standin-office" --host 127.0.0.1 --port "$PORT" --cert-dir "$DEMO" \
    --client-ini "$APPDIR/Darvell.ini" "${VERSION_ARGS[@]}" >"$DEMO/standin-office.log" 2>&1 &
PIDS+=($!)
wait_for_line "$DEMO/standin-office.log" "listening on" "${PIDS[-1]}" "the stand-in office service"
echo "demo: $(cat "$DEMO/standin-office.log")"

# The demo keeps its remembered login, key and updater log apart from the user's own,
# and signs in by itself.
export DARVELL_REGISTRY_DIR="$DEMO/registry" XDG_DATA_HOME="$DEMO/data" XDG_STATE_HOME="$DEMO/state"
"$BIN/darvell-demo-seed" "$APPDIR"
echo "demo: signing in as the demo office (phone 0212345601, id demo, password demo1234)"

# With --update the client hands over to fetchor, which starts the client again: the
# demo lasts as long as any of the three programs of the folder runs.
RUN_CLIENT='"$1/Darvell"; while pgrep -f "^$1/(Darvell|fetchor|swivex)" >/dev/null; do sleep 1; done'

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && "${QT_QPA_PLATFORM:-}" == "" ]]; then
    echo "demo: no display; starting under xvfb-run" >&2
    xvfb-run -a bash -c "$RUN_CLIENT" run_client "$APPDIR"
else
    bash -c "$RUN_CLIENT" run_client "$APPDIR"
fi
