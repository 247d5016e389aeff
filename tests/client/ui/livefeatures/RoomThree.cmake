# Three real live windows in one room: the teacher's in the test, two
# students' as live_peer --window processes; treasure, a big firework seen
# everywhere, and values forced on the pages' bridges.
set(LC_ROOM_THREE_TEST_HOME ${CMAKE_BINARY_DIR}/test-home/ui-livefeatures-room-three)
file(MAKE_DIRECTORY ${LC_ROOM_THREE_TEST_HOME})
lc_add_test(ui_livefeatures_room_three_test GUI
  SOURCES RoomThreeTest.cpp WindowPeerKit.h ../live/LiveRoomTestKit.h ../../live/LiveMgrTestKit.h
  LIBS yn_ui_livefeatures yn_ui_live yn_handle yn_app yn_live yn_uikit yn_resources yn_emotions Qt5::Network
  Qt5::Test YnIO TIMEOUT 300)
add_dependencies(ui_livefeatures_room_three_test live_peer)
set_property(TEST ui_livefeatures_room_three_test APPEND PROPERTY ENVIRONMENT "HOME=${LC_ROOM_THREE_TEST_HOME}")
