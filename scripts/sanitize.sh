#!/usr/bin/env bash
# Builds the tree with a sanitizer in its own build folder and runs every
# test under it.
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
cd "$BUILD"
# Full stacks, so the suppressions can tell Qt's own leaks from ours.
export ASAN_OPTIONS="fast_unwind_on_malloc=0:detect_stack_use_after_return=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$ROOT/scripts/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$ROOT/scripts/ubsan.supp${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
export TSAN_OPTIONS="suppressions=$ROOT/scripts/tsan.supp:second_deadlock_stack=1${TSAN_OPTIONS:+:$TSAN_OPTIONS}"
# Sanitized programs are slower and larger: fewer at a time than the plain run.
JOBS="$(( $(nproc) > 2 ? $(nproc) / 2 : 1 ))"
ctest --output-on-failure --timeout 1800 -j "$JOBS" "$@"
