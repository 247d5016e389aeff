# lc_add_test(<name> SOURCES ... [LIBS ...] [GUI] [LABELS ...] [TIMEOUT s])
#
# One GoogleTest binary per call, registered with CTest as one test. GUI
# binaries get the shared main that builds a QApplication on the offscreen
# platform; the others use gtest's own main.
function(lc_add_test name)
  cmake_parse_arguments(T "GUI" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} lc_test_support GTest::gmock GTest::gtest)
  if(T_GUI)
    target_link_libraries(${name} PRIVATE lc_test_gui_main Qt5::Widgets)
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  if(LC_SANITIZE)
    # Sanitized programs take several times longer (tests/support/SanitizerSlowdown.h).
    math(EXPR T_TIMEOUT "${T_TIMEOUT} * 5")
  endif()
  # A HOME of the program's own (a folder may name another after this): the
  # managers built before main open the data folder under HOME (the shared
  # database and its lock file, the account files of running clients, the
  # log, the picture cache), and two programs, or two runs of the suite,
  # must never meet there, nor in the user's own folder.
  set(home ${CMAKE_BINARY_DIR}/test-home/${name})
  file(MAKE_DIRECTORY ${home})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "HOME=${home};QT_QPA_PLATFORM=offscreen;LC_SOURCE_DIR=${CMAKE_SOURCE_DIR};LC_BINARY_DIR=${CMAKE_BINARY_DIR}")
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
  lc_name_sanitizer_reports()
endfunction()

# In a sanitizer build, every test of the calling folder (those added after
# the call too) reads its sanitizer options, last, from the file
# <build>/sanitizer-reports/options/<test> when that file exists: the test
# program and every process it starts inherit them. scripts/sanitize.sh
# writes there a report path of the test's own, so that it knows which
# test's processes left a report; a plain ctest run finds no file and keeps
# the options it was given.
function(lc_name_sanitizer_reports)
  if(NOT LC_SANITIZE)
    return()
  endif()
  get_property(deferred DIRECTORY PROPERTY LC_SANITIZER_REPORTS_NAMED)
  if(deferred)
    return()
  endif()
  set_property(DIRECTORY PROPERTY LC_SANITIZER_REPORTS_NAMED TRUE)
  cmake_language(DEFER CALL _lc_name_sanitizer_reports_now)
endfunction()

function(_lc_name_sanitizer_reports_now)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test IN LISTS tests)
    set(include "include_if_exists=${CMAKE_BINARY_DIR}/sanitizer-reports/options/${test}")
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT_MODIFICATION
      "ASAN_OPTIONS=string_append::${include}"
      "UBSAN_OPTIONS=string_append::${include}"
      "TSAN_OPTIONS=string_append::${include}")
  endforeach()
endfunction()

# lc_add_bench(<name> SOURCES ... [LIBS ...])
function(lc_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()
