# The live room's translucent windows (gift panels, treasure windows, the
# rating card) on a real X server without a compositor that the test starts
# (Xvfb, openbox).
add_executable(ui_livefeatures_panels_x11_test LivePanelsX11Test.cpp)
target_link_libraries(ui_livefeatures_panels_x11_test PRIVATE yn_ui_livefeatures yn_ui_live yn_handle yn_resources
  lc_test_support GTest::gtest Qt5::Widgets)
set_target_properties(ui_livefeatures_panels_x11_test PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
add_test(NAME ui_livefeatures_panels_x11_test COMMAND ui_livefeatures_panels_x11_test --gtest_color=no)
set_tests_properties(ui_livefeatures_panels_x11_test PROPERTIES TIMEOUT 180
  ENVIRONMENT "LC_SOURCE_DIR=${CMAKE_SOURCE_DIR};LC_BINARY_DIR=${CMAKE_BINARY_DIR}")
lc_x11_test_late_openbox(ui_livefeatures_panels_x11_test)
