#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test through CTest.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${LC_BUILD_DIR:-$ROOT/build}"
bash "$ROOT/scripts/setup.sh"
bash "$ROOT/scripts/build.sh" "$BUILD"
cd "$BUILD"
JOBS="$(nproc)"
# Tests that start servers or windows are light; run them side by side.
ctest --output-on-failure --timeout 600 -j "$JOBS"
