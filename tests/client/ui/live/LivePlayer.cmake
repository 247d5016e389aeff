# The players: frame pipeline, player widgets, the player slot with its
# overlay, the floating and detached windows.
lc_add_test(test_client_ui_live_player_pipeline GUI
  SOURCES LivePlayerFrames.h LivePlayerPipelineTest.cpp
  LIBS yn_ui_live TIMEOUT 120)
lc_add_test(test_client_ui_live_player_overlay GUI
  SOURCES LivePlayerHostKit.h LivePlayerOverlayTest.cpp
  LIBS yn_ui_live yn_handle yn_resources TIMEOUT 120)
# End to end with the AV stand-in and the room's media controller (the
# stand-in service's module signs the user in).
set(LC_PLAYER_TEST_HOME ${CMAKE_BINARY_DIR}/test-home/client-ui-live-player)
file(MAKE_DIRECTORY ${LC_PLAYER_TEST_HOME})
lc_add_test(test_client_ui_live_player_room GUI
  SOURCES LivePlayerHostKit.h LivePlayerRoomTest.cpp
  LIBS yn_ui_live yn_handle yn_live qavsdk_headers TIMEOUT 240)
add_dependencies(test_client_ui_live_player_room qavsdk)
set_property(TEST test_client_ui_live_player_room APPEND PROPERTY ENVIRONMENT "HOME=${LC_PLAYER_TEST_HOME}")
