# The room end to end: the live window of this process and another person
# of the room as a live_peer, against the stand-in.
set(_live_room_libs yn_ui_live yn_handle yn_app yn_live yn_uikit yn_resources yn_emotions Qt5::Network
  Qt5::Test YnIO)
set(LC_LIVE_ROOM_TEST_HOME ${CMAKE_BINARY_DIR}/test-home/ui-live-room)
file(MAKE_DIRECTORY ${LC_LIVE_ROOM_TEST_HOME})
lc_add_test(ui_live_room_test GUI
  SOURCES LiveRoomTest.cpp LiveRoomTestKit.h ../../live/LiveMgrTestKit.h
  LIBS ${_live_room_libs} TIMEOUT 240)
add_dependencies(ui_live_room_test live_peer)
set_property(TEST ui_live_room_test APPEND PROPERTY ENVIRONMENT "HOME=${LC_LIVE_ROOM_TEST_HOME}")
# A treasure of another room, from the message server to the barrage part.
lc_add_test(ui_live_room_treasure_test GUI
  SOURCES LiveRoomTreasureTest.cpp LiveRoomTestKit.h ../../live/LiveMgrTestKit.h
  LIBS ${_live_room_libs} yn_ads TIMEOUT 180)
set_property(TEST ui_live_room_treasure_test APPEND PROPERTY ENVIRONMENT "HOME=${LC_LIVE_ROOM_TEST_HOME}")
