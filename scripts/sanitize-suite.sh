#!/usr/bin/env bash
# Runs every test of a sanitizer build already made (scripts/sanitize.sh
# makes it) under its sanitizer. Every process the tests start (the test
# programs and the peers, windows and tools they start in turn) writes its
# sanitizer reports to a file of its own in <build>/sanitizer-reports/, named
# after the test it ran for: <test>.report.<program>.<pid> (report.<program>.<pid>
# for a process of no test). The run fails when any test fails, any process
# left a report or ctest finds no test to run, and lists them at the end.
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
# tests whose processes left leak reports and nothing else run again with
# full stacks: that run, and its reports, decide for those tests. A failure
# of the first run stands unless its test is one of them, passed again, and
# failed only at its end the first time: every case of it passed, so what
# failed it was the leak check at its exit. A failed assertion returns from
# its test body, and what the body had allocated is then reported as a leak
# too: such a test fails with full stacks as well only by chance.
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

FAILED_LOG="$BUILD/Testing/Temporary/LastTestsFailed.log"
LAST_LOG="$BUILD/Testing/Temporary/LastTest.log"
# Runs ctest with the given arguments; `failed` becomes the tests it names
# as failed, and `ctest_broke` says when it failed without naming one (bad
# arguments, a test it could not start, no test at all: a run of nothing
# checks nothing). ctest leaves the list of an earlier run in place when no
# test fails.
run_ctest() {
  local rc=0
  rm -f "$FAILED_LOG" "$LAST_LOG"
  ctest --output-on-failure --no-tests=error --timeout 1800 -j "$JOBS" "$@" || rc=$?
  failed=()
  if [ -f "$FAILED_LOG" ]; then
    while IFS=: read -r _ test; do [ -n "$test" ] && failed+=("$test"); done <"$FAILED_LOG"
  fi
  if [ "$rc" -ne 0 ] && [ "${#failed[@]}" -eq 0 ]; then
    if [ -f "$LAST_LOG" ] && ! grep -qE '^[0-9]+/[0-9]+ Test: ' "$LAST_LOG"; then
      echo "sanitize: ctest found no test to run" >&2
    else
      echo "sanitize: ctest ended with $rc without naming a failed test" >&2
    fi
    ctest_broke=1
  fi
}
# The tests of the last run whose every case passed by their own account:
# ctest keeps each test's output in LastTest.log, and GoogleTest closes its
# run with "[  PASSED  ]" and names each failed case "[  FAILED  ]". A test
# that failed all the same failed at its end; one that crashed or timed out
# never printed its close.
cases_passed() {
  [ -f "$LAST_LOG" ] || return 0
  awk '
    function look(line) {
      if (line ~ /^\[  FAILED  \]/) failed = 1
      else if (line ~ /^\[  PASSED  \]/) passed = 1
    }
    !inside && /^[0-9]+\/[0-9]+ Test: / { name = $0; sub(/^[0-9]+\/[0-9]+ Test: /, "", name); next }
    !inside && /^Output:$/ { inside = 1; passed = 0; failed = 0; getline; next }
    inside {
      line = $0
      if (sub(/<end of output>$/, "", line)) {
        look(line)
        inside = 0
        if (passed && !failed) print name
        next
      }
      look(line)
    }
  ' "$LAST_LOG"
}
ctest_broke=0
run_ctest "$@"
failed_first=("${failed[@]}")
declare -A passed_first=()
while IFS= read -r test; do passed_first[$test]=1; done < <(cases_passed)

shopt -s nullglob
# A report file that holds leak reports and nothing else.
leaks_only() {
  grep -q "ERROR: LeakSanitizer" "$1" && ! grep -qE "ERROR: AddressSanitizer|runtime error:|WARNING: ThreadSanitizer" "$1"
}
report_files() { files=("$REPORTS"/report.* "$REPORTS"/*.report.*); }
report_files
rerun=()
if [ "$KIND" = address ] && [ "${#files[@]}" -gt 0 ]; then
  # The tests whose processes (the test program, a peer, a tool it started)
  # left leak reports and nothing else: only full stacks let the
  # suppressions tell Qt's leaks from ours. A report of a process of no
  # test stays as it is.
  declare -A leaky=()
  for f in "${files[@]}"; do
    name="$(basename "$f")"
    case "$name" in *.report.*) ;; *) continue ;; esac
    test="${name%%.report.*}"
    if leaks_only "$f"; then
      [ "${leaky[$test]:-}" = no ] || leaky[$test]=yes
    else
      leaky[$test]=no
    fi
  done
  for test in "${!leaky[@]}"; do
    if [ "${leaky[$test]}" = yes ]; then rerun+=("$test"); fi
  done
fi
still_failed=("${failed_first[@]}")
if [ "${#rerun[@]}" -gt 0 ]; then
  mapfile -t rerun < <(printf '%s\n' "${rerun[@]}" | sort)
  echo "sanitize: these tests left only leak reports, with fast stacks, and run again with full stacks: ${rerun[*]}"
  # Their reports make way for those of their second run.
  mkdir -p "$REPORTS-fast-stacks"
  for test in "${rerun[@]}"; do
    for f in "$REPORTS/$test".report.*; do mv "$f" "$REPORTS-fast-stacks/"; done
  done
  export ASAN_OPTIONS="$(asan_options "$FULL_STACKS")"
  # Test names are taken literally in the pattern.
  pattern="^($(printf '%s\n' "${rerun[@]}" | sed 's/[][\.|$(){}?+*^]/\\&/g' | paste -sd'|'))\$"
  run_ctest -R "$pattern" "$@"
  # A first-run failure of a test run again is decided by its second run
  # when it failed only at its end.
  still_failed=()
  for test in "${failed_first[@]}"; do
    [ "${leaky[$test]:-}" = yes ] && [ -n "${passed_first[$test]:-}" ] || still_failed+=("$test")
  done
  still_failed+=("${failed[@]}")
  report_files
fi

status=0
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
  status=1
else
  echo "sanitize: no process left a sanitizer report"
fi
if [ "${#still_failed[@]}" -gt 0 ]; then
  mapfile -t still_failed < <(printf '%s\n' "${still_failed[@]}" | sort -u)
  echo "sanitize: failed tests: ${still_failed[*]}" >&2
  status=1
fi
[ "$ctest_broke" -eq 0 ] || status=1
exit "$status"
