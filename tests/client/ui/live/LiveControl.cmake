# The control bar: its command table against the real live handle, media
# controller and AV stand-in, its states, and the bar on its own.
set(LC_UI_LIVE_CONTROL_HOME ${CMAKE_BINARY_DIR}/test-home/ui-live-control)
file(MAKE_DIRECTORY ${LC_UI_LIVE_CONTROL_HOME})
lc_add_test(test_ui_live_control GUI
  SOURCES LiveControlTest.cpp
  LIBS yn_ui_live yn_handle yn_live yn_sdk yn_resources qavsdk_headers TIMEOUT 240)
add_dependencies(test_ui_live_control qavsdk)
set_property(TEST test_ui_live_control APPEND PROPERTY ENVIRONMENT "HOME=${LC_UI_LIVE_CONTROL_HOME}")
