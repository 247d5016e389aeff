#!/bin/bash
# A stand-in for ctest in the test of scripts/sanitize-suite.sh
# (SanitizeSuiteTest.cpp). It plays the suite planned in $FAKE_CTEST_PLAN, a
# line a test: <test> <run with the fast unwinder> <run with full stacks>,
# each run pass, fail (a case of it failed), exit (its cases passed, and it
# failed at its end) or crash (it ended before its cases' close), +leak when
# a process of it leaves a leak report,
# +error when one leaves an AddressSanitizer error.
# As the script calls it: -N lists the tests; a run plays those its -R
# pattern picks, with full stacks when the run's ASAN_OPTIONS ask for them.
# A test's reports go where its options file sends them; its output goes to
# LastTest.log as the real ctest writes it. As the real ctest, it leaves an
# earlier run's list of failed tests in place when none fails.
if [ "$1" = -N ]; then
  i=0
  while read -r test _; do i=$((i + 1)); echo "  Test  #$i: $test"; done <"$FAKE_CTEST_PLAN"
  echo; echo "Total Tests: $i"
  exit 0
fi
pattern=.
while [ $# -gt 0 ]; do
  case "$1" in -R) pattern="$2"; shift 2 ;; *) shift ;; esac
done
column=fast
case ":$ASAN_OPTIONS:" in *:fast_unwind_on_malloc=0:*) column=full ;; esac
failed=()
mkdir -p Testing/Temporary
log=Testing/Temporary/LastTest.log
: >"$log"
i=0
while read -r test fast full; do
  i=$((i + 1))
  [[ "$test" =~ $pattern ]] || continue
  run="$fast"
  [ "$column" = full ] && run="$full"
  path="$(sed -n 's/^log_path=//p' "sanitizer-reports/options/$test")"
  case "$run" in *+leak*)
    printf '==1==ERROR: LeakSanitizer: detected memory leaks\n\nDirect leak of 128 byte(s) in 1 object(s)\n' \
      >"$path.peer.$column$i" ;;
  esac
  case "$run" in *+error*)
    printf '==1==ERROR: AddressSanitizer: heap-use-after-free on address 0x1\n' >"$path.tool.$column$i" ;;
  esac
  {
    printf '%s/%s Testing: %s\n%s/%s Test: %s\nOutput:\n%s\n' "$i" "$i" "$test" "$i" "$i" "$test" \
      ----------------------------------------------------------
    printf '[==========] 1 test from 1 test suite ran. (1 ms total)\n'
    case "$run" in
      fail*) printf '[  PASSED  ] 0 tests.\n[  FAILED  ] 1 test, listed below:\n[  FAILED  ] Case.Body\n' ;;
      crash*) ;;
      *) printf '[  PASSED  ] 1 test.\n' ;;
    esac
    printf '<end of output>\nTest time =   0.01 sec\n%s\n' ----------------------------------------------------------
  } >>"$log"
  case "$run" in fail* | exit* | crash*) failed+=("$i:$test") ;; esac
done <"$FAKE_CTEST_PLAN"
[ "${#failed[@]}" -eq 0 ] && exit 0
printf '%s\n' "${failed[@]}" >Testing/Temporary/LastTestsFailed.log
exit 8
