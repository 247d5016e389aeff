#!/usr/bin/env bash
# Runs every test of a sanitizer build already made (scripts/sanitize.sh
# makes it) under its sanitizer. Every process the tests start (the test
# programs and the peers, windows and tools they start in turn) writes its
# sanitizer reports to a file of its own in <build>/sanitizer-reports/, named
# after the test it ran for: <test>.report.<program>.<pid> (report.<program>.<pid>
# for a process of no test). The run fails when any test fails or any process
# left a report, and lists them at the end.
# Usage: scripts/sanitize-suite.sh address|thread <build> [ctest arguments...]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
KIND="${1:-}"
BUILD="${2:-}"
shift 2 || true
case "$KIND" in
  address|thread) ;;
  *) echo "usage: $0 address|thread <build> [ctest arguments...]" >&2; exit 2 ;;
esac
if [ ! -d "$BUILD" ]; then
  echo "usage: $0 address|thread <build> [ctest arguments...]" >&2; exit 2
fi
BUILD="$(cd "$BUILD" && pwd)"
cd "$BUILD"

REPORTS="$BUILD/sanitizer-reports"
rm -rf "$REPORTS" "$REPORTS-fast-stacks"
mkdir -p "$REPORTS/options"
LOG="log_path=$REPORTS/report:log_exe_name=1"
# Each test reads options/<test> after the options below (the build names
# the file in the test's environment, cmake/LcHelpers.cmake): its processes'
# reports carry the test's name.
ctest -N | sed -n 's/^ *Test *#[0-9]*: *//p' | while read -r test; do
  echo "log_path=$REPORTS/$test.report" >"$REPORTS/options/$test"
done

# AddressSanitizer records a stack at every allocation and every free. The
# suppressions tell Qt's own leaks from ours by the libraries on a leak's
# stack, which only the slow unwinder sees whole (Debian's libraries keep no
# frame pointers); but unwinding slowly every free of WebKit's teardown makes
# the page tests crawl. So the suite runs with the fast unwinder, and the
# tests that failed with nothing but leak reports run again with full stacks:
# that run, and its reports, decide.
FAST_UNWIND="fast_unwind_on_malloc=1"
FULL_STACKS="fast_unwind_on_malloc=0"
export LSAN_OPTIONS="suppressions=$ROOT/scripts/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
# With GCC, UndefinedBehaviorSanitizer is a runtime of its own that reads
# these options only: its reports go to files too.
export UBSAN_OPTIONS="$LOG:print_stacktrace=1:halt_on_error=1:suppressions=$ROOT/scripts/ubsan.supp${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
export TSAN_OPTIONS="$LOG:suppressions=$ROOT/scripts/tsan.supp:second_deadlock_stack=1${TSAN_OPTIONS:+:$TSAN_OPTIONS}"
asan_options() { echo "$LOG:$1:detect_stack_use_after_return=0${USER_ASAN_OPTIONS:+:$USER_ASAN_OPTIONS}"; }
USER_ASAN_OPTIONS="${ASAN_OPTIONS:-}"
export ASAN_OPTIONS="$(asan_options "$FAST_UNWIND")"
# Sanitized programs are slower and larger: fewer at a time than the plain run.
JOBS="${CTEST_PARALLEL_LEVEL:-$(( $(nproc) > 2 ? $(nproc) / 2 : 1 ))}"
status=0
ctest --output-on-failure --timeout 1800 -j "$JOBS" "$@" || status=$?

shopt -s nullglob
# A report file that holds leak reports and nothing else.
leaks_only() {
  grep -q "ERROR: LeakSanitizer" "$1" && ! grep -qE "ERROR: AddressSanitizer|runtime error:|WARNING: ThreadSanitizer" "$1"
}
report_files() { files=("$REPORTS"/report.* "$REPORTS"/*.report.*); }
report_files
if [ "$KIND" = address ] && [ "${#files[@]}" -gt 0 ]; then
  all_leaks=1
  for f in "${files[@]}"; do leaks_only "$f" || all_leaks=0; done
  if [ "$all_leaks" -eq 1 ]; then
    # The tests that failed and those whose processes (a peer, a tool it
    # started) left leak reports run again: only full stacks let the
    # suppressions tell Qt's leaks from ours.
    rerun=()
    if [ "$status" -ne 0 ] && [ -f "$BUILD/Testing/Temporary/LastTestsFailed.log" ]; then
      while IFS=: read -r _ test; do rerun+=("$test"); done <"$BUILD/Testing/Temporary/LastTestsFailed.log"
    fi
    for f in "${files[@]}"; do
      name="$(basename "$f")"
      case "$name" in *.report.*) rerun+=("${name%%.report.*}") ;; esac
    done
    if [ "${#rerun[@]}" -gt 0 ]; then
      mapfile -t rerun < <(printf '%s\n' "${rerun[@]}" | sort -u)
      echo "sanitize: only leak reports, with fast stacks; these tests run again with full stacks: ${rerun[*]}"
      # Their reports make way for those of their second run; the reports
      # of a process of no test stay.
      mkdir -p "$REPORTS-fast-stacks"
      for test in "${rerun[@]}"; do
        for f in "$REPORTS/$test".report.*; do mv "$f" "$REPORTS-fast-stacks/"; done
      done
      export ASAN_OPTIONS="$(asan_options "$FULL_STACKS")"
      pattern="^($(printf '%s|' "${rerun[@]}" | sed 's/|$//'))\$"
      status=0
      ctest --output-on-failure --timeout 1800 -j "$JOBS" -R "$pattern" "$@" || status=$?
      report_files
    fi
  fi
fi

# The reports, by program; a test program's own failed its test above, the
# others (peers, windows, tools a test started) may have gone unseen there.
if [ "${#files[@]}" -gt 0 ]; then
  for f in "${files[@]}"; do
    echo "=================== $(basename "$f")"
    cat "$f"
  done
  echo "=================== sanitizer reports by program"
  for f in "${files[@]}"; do
    name="$(basename "$f")"
    case "$name" in
      report.*) name="${name#report.}"; echo "${name%.*}" ;;
      *) test="${name%%.report.*}"; name="${name#*.report.}"; echo "${name%.*} (in $test)" ;;
    esac
  done | sort | uniq -c
  echo "sanitize: ${#files[@]} process(es) left sanitizer reports in $REPORTS" >&2
  [ "$status" -ne 0 ] || status=1
else
  echo "sanitize: no process left a sanitizer report"
fi
exit "$status"
