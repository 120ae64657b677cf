#!/usr/bin/env bash
# The update part of the demo: an installed demo (a copy of the program folder with a
# fetchor.ini pointing at a local release server) and a newer, signed release of it that
# also carries a new fetchor, served by the stand-in file server on loopback.
#
#   tools/demo_release.sh BUILD_DIR [PORT] [--run]
#
# Leaves BUILD_DIR/demo/install (the installed demo) and BUILD_DIR/demo/server (the
# release), then serves the release until interrupted. With --run it also starts the
# installed fetchor once: it brings the files up to date, hands itself over to swivex,
# which puts the new fetchor in place, and the new fetchor starts Darvell again.
set -euo pipefail
BUILD="$(cd "${1:?usage: demo_release.sh BUILD_DIR [PORT] [--run]}" && pwd)"
PORT="${2:-18480}"
RUN="${3:-}"
[[ "$PORT" == "--run" ]] && { RUN="--run"; PORT=18480; }
BIN="$BUILD/bin"
DEMO="$BUILD/demo"
INSTALL="$DEMO/install"
APP="$DEMO/release-app"
SERVER="$DEMO/server"
KEY="$DEMO/release.pem"
NAME="darvell"

for program in Darvell fetchor swivex fetchor-pack standin-fileserver; do
    [[ -x "$BIN/$program" ]] || { echo "demo_release: $BIN/$program is missing; build first" >&2; exit 1; }
done

# Release numbers follow the program version: 1.02.47 is release 10247.
version_text="$(sed -n 's/^DARVELL_PROGRAM_VERSION:STRING=//p' "$BUILD/CMakeCache.txt")"
installed=$((10#$(echo "${version_text:-1.00.00}" | tr -d '.')))
release=$((installed + 1))

# The program folder without build and test leftovers.
copy_program_folder() {
    local to="$1"
    mkdir -p "$to"
    for entry in "$BIN"/*; do
        case "$(basename "$entry")" in
        test_* | bench_* | fetchor-pack | standin-* | log) continue ;;
        esac
        cp -a "$entry" "$to/"
    done
}

rm -rf "$INSTALL" "$APP" "$SERVER" "$DEMO/registry" "$DEMO/state"
mkdir -p "$DEMO"
copy_program_folder "$INSTALL"
copy_program_folder "$APP"

# What is new in the release: its notes and a new updater (the same program with a
# release mark after its end, so that the swap helper has something to put in place).
mkdir -p "$APP/txt"
printf '%s\n' "Darvell release $release" "- 업데이트 데모: 새 업데이터와 안내문이 설치되었습니다." >"$APP/txt/update.txt"
printf '\nrelease %s\n' "$release" >>"$APP/fetchor"
# The release also brings the local version file that the client compares with the
# service's (release 10248 is version 1.02.48).
release_text="${release:0:1}.${release:1:2}.${release:3:2}"
printf '%s\r\n' "$release_text" >"$APP/version.txt"
printf '%s\r\n' "${version_text:-1.00.00}" >"$INSTALL/version.txt"

if [[ ! -f "$KEY" ]]; then
    "$BIN/fetchor-pack" keygen "$KEY" >"$DEMO/release.pub"
fi
public_key="$(cat "$DEMO/release.pub")"

# The updater settings of the installed demo and of the release (which replaces them):
# this server, this product, this key.
for ini in "$INSTALL/fetchor.ini" "$APP/fetchor.ini"; do
    sed -i -e "s|^update_url=.*|update_url=http://127.0.0.1:$PORT|" \
        -e "s|^update_name=.*|update_name=$NAME|" \
        -e "/^public_key=/d" \
        -e "s|^update_url_2=.*|&\npublic_key=$public_key|" "$ini"
done
"$BIN/fetchor-pack" pack --app "$APP" --out "$SERVER" --name "$NAME" --version "$release" \
    --url "http://127.0.0.1:$PORT" --key "$KEY"

rm -f "$INSTALL/u_dat.dat" "$INSTALL/u_ver.dat" "$INSTALL/fetchor.tmp"

echo "demo_release: installed demo in $INSTALL (release $installed)"
echo "demo_release: release $release (version $release_text) served from $SERVER on http://127.0.0.1:$PORT"

"$BIN/standin-fileserver" --root "$SERVER" --port "$PORT" &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null || true' EXIT

if [[ "$RUN" == "--run" ]]; then
    # Registry values and the updater's log stay inside the demo folder.
    export DARVELL_REGISTRY_DIR="$DEMO/registry" XDG_STATE_HOME="$DEMO/state"
    if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
        export QT_QPA_PLATFORM=offscreen
    fi
    sleep 1
    "$INSTALL/fetchor" &
    echo "demo_release: fetchor started from $INSTALL; its log is $DEMO/state/darvell/u_log.log"
fi
echo "demo_release: serving; press Ctrl+C to stop"
wait "$server_pid"
