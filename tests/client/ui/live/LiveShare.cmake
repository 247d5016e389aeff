# The share-area selector, the start list and the custom-size dialog:
# offscreen on injected one- and two-screen layouts (the start list and the
# dialog on the real live handle with a recording room media).
lc_add_test(test_ui_live_share GUI
  SOURCES LiveShareTestKit.h LiveShareSelectorTest.cpp LiveShareStartTest.cpp
  LIBS yn_ui_live yn_handle Qt5::Test TIMEOUT 120)

# End to end: the selector through the live handle and the media controller
# to the AV stand-in's screen device.
set(LC_UI_LIVE_SHARE_HOME ${CMAKE_BINARY_DIR}/test-home/ui-live-share)
file(MAKE_DIRECTORY ${LC_UI_LIVE_SHARE_HOME})
lc_add_test(test_ui_live_share_av GUI
  SOURCES LiveShareTestKit.h LiveShareAvTest.cpp
  LIBS yn_ui_live yn_handle yn_live yn_sdk qavsdk_headers TIMEOUT 240)
add_dependencies(test_ui_live_share_av qavsdk)
set_property(TEST test_ui_live_share_av APPEND PROPERTY ENVIRONMENT "HOME=${LC_UI_LIVE_SHARE_HOME}")

# The selector on a real X server started by the test (Xvfb, openbox).
add_executable(test_ui_live_share_x11 LiveShareTestKit.h LiveShareX11Test.cpp)
target_link_libraries(test_ui_live_share_x11 PRIVATE yn_ui_live lc_test_support GTest::gtest Qt5::Widgets)
set_target_properties(test_ui_live_share_x11 PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
add_test(NAME test_ui_live_share_x11 COMMAND test_ui_live_share_x11 --gtest_color=no)
set_tests_properties(test_ui_live_share_x11 PROPERTIES TIMEOUT 120
  ENVIRONMENT "LC_SOURCE_DIR=${CMAKE_SOURCE_DIR};LC_BINARY_DIR=${CMAKE_BINARY_DIR}")
lc_x11_test_late_openbox(test_ui_live_share_x11)
