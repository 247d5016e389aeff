# The detached player under a real window manager (Xvfb, openbox, xprop):
# stays-on-top and full screen; the starting-soon ring (its picture from the
# resources) while its window is covered or minimised.
add_executable(test_ui_live_player_x11 ${CMAKE_CURRENT_LIST_DIR}/LivePlayerX11Test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LivePlayerHostKit.h)
target_include_directories(test_ui_live_player_x11 PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(test_ui_live_player_x11 PRIVATE yn_ui_live yn_handle yn_resources lc_test_support GTest::gtest
  Qt5::Widgets Qt5::Test)
set_target_properties(test_ui_live_player_x11 PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
add_test(NAME test_ui_live_player_x11 COMMAND test_ui_live_player_x11 --gtest_color=no)
set_tests_properties(test_ui_live_player_x11 PROPERTIES TIMEOUT 120
  ENVIRONMENT "LC_SOURCE_DIR=${CMAKE_SOURCE_DIR};LC_BINARY_DIR=${CMAKE_BINARY_DIR}")
lc_x11_test_late_openbox(test_ui_live_player_x11)
