# Treasure draws: the publish and detail forms with their page, the chest.
lc_add_test(ui_livefeatures_treasure_test GUI
  SOURCES TreasureTest.cpp DeskTestUtil.h MenuTestUtil.h LiveFeaturesTestUtil.h
  LIBS yn_ui_livefeatures yn_resources Qt5::Test TIMEOUT 120)
# End to end against the stand-in (the live window of this process).
set(LC_TREASURE_ROOM_TEST_HOME ${CMAKE_BINARY_DIR}/test-home/ui-treasure-room)
file(MAKE_DIRECTORY ${LC_TREASURE_ROOM_TEST_HOME})
# The second case digs through three windows: two of them are live_peer
# --window --main processes.
lc_add_test(ui_livefeatures_treasure_room_test GUI
  SOURCES TreasureRoomTest.cpp WindowPeerKit.h ../live/LiveRoomTestKit.h ../../live/LiveMgrTestKit.h
  LIBS yn_ui_livefeatures yn_ui_live yn_handle yn_app yn_live yn_ads yn_uikit yn_resources yn_emotions
  Qt5::Network Qt5::Test YnIO TIMEOUT 300)
add_dependencies(ui_livefeatures_treasure_room_test live_peer)
set_property(TEST ui_livefeatures_treasure_room_test APPEND PROPERTY ENVIRONMENT "HOME=${LC_TREASURE_ROOM_TEST_HOME}")
