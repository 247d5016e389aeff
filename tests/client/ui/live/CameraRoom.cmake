# The teacher's camera in every window of a room, on a real X server (Xvfb,
# openbox, xdotool): three real live windows with their audio and video in
# processes of their own (live_peer --window --media) and a fourth member's
# camera, in the AV stand-in's shared room.
set(LC_CAMERA_ROOM_TEST_HOME ${CMAKE_BINARY_DIR}/test-home/ui-live-camera-room)
file(MAKE_DIRECTORY ${LC_CAMERA_ROOM_TEST_HOME})
add_executable(ui_live_camera_room_test ${CMAKE_CURRENT_LIST_DIR}/CameraRoomTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../livefeatures/WindowPeerKit.h ${CMAKE_CURRENT_LIST_DIR}/LiveRoomTestKit.h
  ${CMAKE_CURRENT_LIST_DIR}/../../live/LiveMgrTestKit.h)
target_link_libraries(ui_live_camera_room_test PRIVATE yn_ui_live yn_handle yn_app yn_live yn_uikit yn_resources
  yn_emotions lc_test_support GTest::gtest Qt5::Network Qt5::Test Qt5::Widgets YnIO)
set_target_properties(ui_live_camera_room_test PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
add_dependencies(ui_live_camera_room_test live_peer)
add_test(NAME ui_live_camera_room_test COMMAND ui_live_camera_room_test --gtest_color=no)
set(_camera_room_timeout 420)
if(LC_SANITIZE)
  math(EXPR _camera_room_timeout "${_camera_room_timeout} * 5")
endif()
set_tests_properties(ui_live_camera_room_test PROPERTIES TIMEOUT ${_camera_room_timeout} LABELS x11
  ENVIRONMENT "LC_SOURCE_DIR=${CMAKE_SOURCE_DIR};LC_BINARY_DIR=${CMAKE_BINARY_DIR};HOME=${LC_CAMERA_ROOM_TEST_HOME}")
