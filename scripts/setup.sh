#!/usr/bin/env bash
# Installs everything the build, the client and the tests need on Debian 12.
# Idempotent: packages already present are skipped, npm ci runs only when the
# lock file changed since the last successful install.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

PACKAGES=(
  build-essential g++ cmake ninja-build ccache pkg-config git
  qtbase5-dev qtbase5-dev-tools qttools5-dev qttools5-dev-tools
  libqt5webkit5-dev libqt5websockets5-dev libqt5svg5-dev
  libboost-thread-dev libboost-system-dev libboost-chrono-dev
  libboost-date-time-dev libboost-regex-dev libboost-filesystem-dev
  libjsoncpp-dev libtinyxml-dev libsqlite3-dev sqlite3
  libcurl4-openssl-dev libssl-dev openssl uuid-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev libspdlog-dev
  libjs-jquery fonts-noto-cjk fonts-noto-color-emoji fonts-dejavu-core
  xvfb xauth x11-utils xclip imagemagick
  openbox trayer xdotool
  python3-pyftpdlib
  libyuv-dev
  libxcb1-dev
  qttranslations5-l10n
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

# Node.js 20 with npm comes with the machine; Debian's own nodejs is only the
# fallback when there is none (the two conflict).
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  PACKAGES+=(nodejs npm)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "setup: all Debian packages present"
fi

# Node peers of the tests (socket.io server, the stand-in service) and the
# npm scripts compiled into the client's pages.
for dir in "$ROOT/service" "$ROOT/bench/node" "$ROOT/client/resources/web"; do
  if [ -f "$dir/package-lock.json" ]; then
    stamp="$dir/node_modules/.ci-stamp"
    sum="$(sha256sum "$dir/package-lock.json" | cut -d' ' -f1)"
    if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$sum" ]; then
      echo "setup: npm ci in ${dir#$ROOT/}"
      (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
      echo "$sum" > "$stamp"
    fi
  fi
done
