#!/usr/bin/env bash
# Sets everything up and runs Corvella on this machine: installs what is missing, builds
# (release preset), starts the local chat server on loopback (data under the user's data folder,
# its own CA generated on first start) and starts the client pointed at it.
#
#   scripts/run.sh [--demo] [--client-only] [--port N]
#     --demo         seed two befriended demo users with a chat and a group (printed at start)
#     --client-only  do not start a server; use the one already running on the port
#   A second client beside the first: CORVELLA_PROFILE=second scripts/run.sh --client-only
set -euo pipefail
cd "$(dirname "$0")/.."

demo=() client_only=0 port="${CORVELLA_PORT:-8443}"
while [ $# -gt 0 ]; do
  case "$1" in
    --demo) demo=(--demo) ;;
    --client-only) client_only=1 ;;
    --port) port="$2"; shift ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
  shift
done

scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)"

data="${XDG_DATA_HOME:-$HOME/.local/share}/corvella-server"
ca="$data/tls/ca.pem"
server_pid=""
cleanup() { [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true; }
trap cleanup EXIT

if [ "$client_only" -eq 0 ]; then
  build/release/corvella-server --data-dir "$data" --port "$port" "${demo[@]}" &
  server_pid=$!
  for _ in $(seq 1 100); do
    [ -f "$ca" ] && (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
    kill -0 "$server_pid" 2>/dev/null || { echo "the server did not start" >&2; exit 1; }
    sleep 0.1
  done
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No graphical session found (DISPLAY/WAYLAND_DISPLAY unset): run this from a desktop" >&2
  echo "session, or try it headless with: xvfb-run -a scripts/run.sh" >&2
fi
if ! dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
     org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q true \
   && ! ls /usr/share/dbus-1/services/ 2>/dev/null | grep -q secrets; then
  echo "Note: no Secret Service (keyring) found on the session bus; signing in needs one." >&2
  echo "      GNOME and KDE desktops provide it; elsewhere start gnome-keyring-daemon." >&2
fi

CORVELLA_SERVER_HOST="localhost:$port" CORVELLA_CA_FILE="$ca" build/release/parlomo
