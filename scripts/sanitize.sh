#!/usr/bin/env bash
# Builds the tree with a sanitizer in its own build folder and runs every
# test under it (scripts/sanitize-suite.sh says how the run is judged).
# Usage: scripts/sanitize.sh address|thread [ctest arguments...]
#   address: AddressSanitizer + UndefinedBehaviorSanitizer + LeakSanitizer (build-asan)
#   thread:  ThreadSanitizer (build-tsan)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
KIND="${1:-}"
shift || true
case "$KIND" in
  address) BUILD="${LC_BUILD_DIR:-$ROOT/build-asan}" ;;
  thread) BUILD="${LC_BUILD_DIR:-$ROOT/build-tsan}" ;;
  *) echo "usage: $0 address|thread [ctest arguments...]" >&2; exit 2 ;;
esac
bash "$ROOT/scripts/setup.sh"
bash "$ROOT/scripts/build.sh" "$BUILD" -DLC_SANITIZE="$KIND"
exec bash "$ROOT/scripts/sanitize-suite.sh" "$KIND" "$BUILD" "$@"
