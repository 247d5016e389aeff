# The room end to end: the live window of this process and another person
# of the room as a live_peer, against the stand-in.
set(_live_room_libs yn_ui_live yn_handle yn_app yn_live yn_uikit yn_resources yn_emotions Qt5::Network
  Qt5::Test YnIO)
lc_add_test(ui_live_room_test GUI
  SOURCES LiveRoomTest.cpp LiveRoomTestKit.h ../../live/LiveMgrTestKit.h
  LIBS ${_live_room_libs} TIMEOUT 240)
add_dependencies(ui_live_room_test live_peer)
# A treasure of another room, from the message server to the barrage part.
lc_add_test(ui_live_room_treasure_test GUI
  SOURCES LiveRoomTreasureTest.cpp LiveRoomTestKit.h ../../live/LiveMgrTestKit.h
  LIBS ${_live_room_libs} yn_ads TIMEOUT 180)
