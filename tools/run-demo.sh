#!/usr/bin/env bash
# run-demo.sh BUILD_DIR [CONSOLE OPTIONS…]: the reference server with demo data on a fresh data directory,
# then the console; the server stops when the console exits.
set -euo pipefail
build=${1:?usage: run-demo.sh BUILD_DIR [console options]}
shift
server=$build/bin/tavrel-epg-server
console=$build/bin/tavrel-epg
data=$(mktemp -d -t tavrel-demo.XXXXXX)
out=$data/server.out

"$server" serve --demo --data "$data" --certs "$build/pki" >"$out" &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null || true' EXIT

for _ in $(seq 1 300); do
  grep -qx ready "$out" && break
  kill -0 "$server_pid" 2>/dev/null || { echo "run-demo: the server did not start" >&2; exit 1; }
  sleep 0.1
done
grep -qx ready "$out" || { echo "run-demo: the server is not ready after 30 s" >&2; exit 1; }
sed -n '/^demo accounts/,/^listening/p' "$out" | grep -v '^listening'
echo "data directory: $data"

# The demo console keeps its session in a keyring of its own, in the data directory,
# created and unlocked here: the user's own keyring is never touched, and no "Choose
# password for new keyring" prompt can stop the sign-in (under xvfb-run nobody would see it).
private_keyring() {
  if command -v dbus-run-session >/dev/null && command -v gnome-keyring-daemon >/dev/null; then
    mkdir -p "$data/xdg/data/keyrings" "$data/xdg/cache"
    XDG_DATA_HOME=$data/xdg/data XDG_CACHE_HOME=$data/xdg/cache \
      dbus-run-session -- bash -c '
        eval "$(printf demo | gnome-keyring-daemon --unlock --components=secrets | sed "s/^/export /")"
        exec "$@"' run-demo "$@"
  else
    echo "run-demo: no dbus-run-session or gnome-keyring-daemon; the session will not be remembered" >&2
    "$@"
  fi
}

if [[ ! -x $console ]]; then
  echo "run-demo: $console is not built; the server keeps running until Ctrl-C"
  wait "$server_pid"
elif [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
  private_keyring xvfb-run -a -s "-screen 0 1600x1000x24" "$console" "$@"
else
  private_keyring "$console" "$@"
fi
