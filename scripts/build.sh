#!/usr/bin/env bash
# Configures (once) and builds the tree with CMake and Ninja.
# Usage: scripts/build.sh [build-dir] [extra cmake -D options...]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${1:-${LC_BUILD_DIR:-$ROOT/build}}"
shift || true
if [ ! -f "$BUILD/build.ninja" ] || [ "$#" -gt 0 ]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja "$@"
fi
cmake --build "$BUILD"
