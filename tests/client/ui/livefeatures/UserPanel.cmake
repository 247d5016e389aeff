# The user panel offscreen (its parts, search, reset, seams, screenshots).
lc_add_test(ui_livefeatures_userpanel_test GUI SOURCES UserPanelTest.cpp LiveFeaturesTestUtil.h
  LIBS yn_ui_livefeatures yn_resources yn_emotions Qt5::Test)
# The panel in the real live window against the stand-in, with two students
# as live_peer processes.
set(LC_USER_PANEL_ROOM_HOME ${CMAKE_BINARY_DIR}/test-home/ui-userpanel-room)
file(MAKE_DIRECTORY ${LC_USER_PANEL_ROOM_HOME})
lc_add_test(ui_livefeatures_userpanel_room_test GUI
  SOURCES UserPanelRoomTest.cpp ../live/LiveRoomTestKit.h ../../live/LiveMgrTestKit.h
  LIBS yn_ui_livefeatures yn_handle yn_app yn_live yn_uikit yn_resources yn_emotions Qt5::Network Qt5::Test YnIO
  TIMEOUT 240)
add_dependencies(ui_livefeatures_userpanel_room_test live_peer)
set_property(TEST ui_livefeatures_userpanel_room_test APPEND PROPERTY ENVIRONMENT "HOME=${LC_USER_PANEL_ROOM_HOME}")
# Three real live windows in processes of their own (teacher, two students):
# member rows, menu, mute, medals and a forced popup seen in every window;
# and a public channel's teacher and member in windows of their own.
set(LC_USER_PANEL_WINDOWS_HOME ${CMAKE_BINARY_DIR}/test-home/ui-userpanel-windows)
file(MAKE_DIRECTORY ${LC_USER_PANEL_WINDOWS_HOME})
lc_add_test(ui_livefeatures_userpanel_windows_test GUI
  SOURCES UserPanelWindowsTest.cpp WindowPeerKit.h ../live/LiveRoomTestKit.h ../../live/LiveMgrTestKit.h
  LIBS yn_ui_livefeatures yn_handle yn_app yn_live yn_uikit yn_resources yn_emotions Qt5::Network Qt5::Test YnIO
  TIMEOUT 360)
add_dependencies(ui_livefeatures_userpanel_windows_test live_peer)
set_property(TEST ui_livefeatures_userpanel_windows_test APPEND PROPERTY ENVIRONMENT
  "HOME=${LC_USER_PANEL_WINDOWS_HOME}")
# The room popups offscreen (the big rocket's page in a real web view).
lc_add_test(ui_livefeatures_popups_test GUI SOURCES LivePopupsTest.cpp
  LIBS yn_ui_livefeatures yn_resources Qt5::Test)
# "Owner in front" on a real X server the test starts (Xvfb, openbox).
add_executable(ui_livefeatures_popups_x11_test LivePopupsX11Test.cpp)
target_link_libraries(ui_livefeatures_popups_x11_test PRIVATE yn_ui_livefeatures yn_resources lc_test_support
  GTest::gtest Qt5::Widgets)
set_target_properties(ui_livefeatures_popups_x11_test PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
add_test(NAME ui_livefeatures_popups_x11_test COMMAND ui_livefeatures_popups_x11_test --gtest_color=no)
set_tests_properties(ui_livefeatures_popups_x11_test PROPERTIES TIMEOUT 120
  ENVIRONMENT "LC_SOURCE_DIR=${CMAKE_SOURCE_DIR};LC_BINARY_DIR=${CMAKE_BINARY_DIR}")
lc_x11_test_late_openbox(ui_livefeatures_popups_x11_test)
