#!/usr/bin/env bash
# Installs what is missing, builds, starts the stand-in class service on
# loopback and starts the client against it with a HOME of its own under the
# build folder. Without a display the client runs on a virtual one (Xvfb) and
# a screenshot of its first window is saved.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${LC_BUILD_DIR:-$ROOT/build}"
bash "$ROOT/scripts/setup.sh"
bash "$ROOT/scripts/build.sh" "$BUILD"

if [ ! -x "$BUILD/bin/liveclass" ]; then
  echo "run: everything that exists so far is built; the client program is not part of the tree yet."
  exit 0
fi

# The program runs as it is installed on a user's machine: the launcher and
# Launcher.xml in the installation folder, beside the version folder that
# holds the client with everything that lies beside it (libraries, helper
# programs, the crash report tool, service.ini). Switch account starts the
# launcher one folder up, the restart after a forced offline starts the
# client again, a crash starts the report tool: each finds its program here.
# The version folder is laid anew from the build on every run (hard links
# where the file system allows them).
VERSION="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD/CMakeCache.txt")"
while [ "$(printf '%s' "$VERSION" | tr -cd . | wc -c)" -lt 3 ]; do VERSION="$VERSION.0"; done
INSTALL="$BUILD/installed"
mkdir -p "$INSTALL"
rm -rf "$INSTALL/$VERSION"
cp -al "$BUILD/bin" "$INSTALL/$VERSION" 2>/dev/null || { rm -rf "$INSTALL/$VERSION"; cp -a "$BUILD/bin" "$INSTALL/$VERSION"; }
cp -f "$BUILD/bin/launcher" "$INSTALL/launcher"
printf '<?xml version="1.0" encoding="UTF-8"?>\n<LauncherInfo>\n  <VersionInfo No="%s" ynPath="%s" ynFile="liveclass" />\n</LauncherInfo>\n' \
  "$VERSION" "$VERSION" > "$INSTALL/Launcher.xml"
INSTALL="$(cd "$INSTALL" && pwd -P)"
CLIENT="$INSTALL/$VERSION/liveclass"
echo "run: installed as $INSTALL (launcher, Launcher.xml, $VERSION/)"

# The run lasts while any program of the installation runs: the first client
# may have handed over to the launcher and the client it starts after a
# switch of account, or to the report tool after a crash.
# shellcheck source=installed.sh
. "$ROOT/scripts/installed.sh"
wait_for_clients() {
  wait_for_installed "$INSTALL"
}

PIDS=()
cleanup() { for p in "${PIDS[@]:-}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT

if [ -f "$ROOT/service/server.js" ]; then
  PORTFILE="$(mktemp)"
  # As users meet it: no test routes or events. Its message ids go on above
  # those of earlier runs, which the client of this run home has stored.
  mkdir -p "$BUILD"
  env -u LC_SERVICE_TEST_HOOKS node "$ROOT/service/server.js" --port 0 --port-file "$PORTFILE" --no-stdin \
    --id-file "$BUILD/service-message-ids" &
  PIDS+=($!)
  for _ in $(seq 50); do [ -s "$PORTFILE" ] && break; sleep 0.1; done
  echo "run: stand-in class service on 127.0.0.1:$(cat "$PORTFILE")"
  export LC_SERVICE_PORT="$(cat "$PORTFILE")"
  rm -f "$PORTFILE"
fi

# The client runs with a HOME of its own under the build folder, so the
# user's own data folder stays untouched; its config.ini chooses the test
# column of the service addresses, which LC_SERVICE_PORT points at the
# stand-in.
RUN_HOME="$BUILD/run-home"
CFG_DIR="$RUN_HOME/Documents/LiveClass File/All Users"
CFG="$CFG_DIR/config.ini"
mkdir -p "$CFG_DIR"
if [ ! -f "$CFG" ]; then
  printf '[liveclass]\nis_test=1\n' > "$CFG"
elif grep -q '^is_test=' "$CFG"; then
  sed -i 's/^is_test=.*/is_test=1/' "$CFG"
elif grep -q '^\[liveclass\]' "$CFG"; then
  sed -i 's/^\[liveclass\]$/[liveclass]\nis_test=1/' "$CFG"
else
  printf '\n[liveclass]\nis_test=1\n' >> "$CFG"
fi
chmod 600 "$CFG"
export HOME="$RUN_HOME"
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_DOCUMENTS_DIR
echo "run: data of this run in $RUN_HOME"
echo "run: demo account: alice   password: liveclass-demo"
# Each demo account has a password of its own: a second client signs in with
# one of these (alice's password is refused for them).
echo "run: more demo accounts: bob / bob-teacher (teacher), carol / carol-student, dave / dave-unverified (not verified)"

if [ -z "${DISPLAY:-}" ]; then
  # A virtual desktop of this run, with a window manager and a notification
  # area for the tray icon; the client comes once they have taken the screen.
  source "$ROOT/scripts/desktop.sh"
  start_virtual_desktop || exit 1
  echo "run: virtual desktop on $DISPLAY"
  "$CLIENT" "$@" &
  CPID=$!
  PIDS+=($CPID)
  # The screenshot waits for the first window to be mapped (on a busy
  # machine that can take longer than on a quiet one), then for it to paint.
  for _ in $(seq 60); do
    xdotool search --onlyvisible --pid "$CPID" >/dev/null 2>&1 && break
    sleep 0.5
  done
  sleep 2
  SHOT="$BUILD/first-window.png"
  import -display "$DISPLAY" -window root "$SHOT" && echo "run: screenshot of the first window: $SHOT"
  wait "$CPID" || true
  wait_for_clients
else
  # Not exec: the stand-in is ended when the last client has ended.
  "$CLIENT" "$@" || true
  wait_for_clients
fi
