# The players: frame pipeline, player widgets, the player slot with its
# overlay, the floating and detached windows.
lc_add_test(test_client_ui_live_player_pipeline GUI
  SOURCES LivePlayerFrames.h LivePlayerPipelineTest.cpp
  LIBS yn_ui_live TIMEOUT 120)
lc_add_test(test_client_ui_live_player_overlay GUI
  SOURCES LivePlayerHostKit.h LivePlayerOverlayTest.cpp
  LIBS yn_ui_live yn_handle TIMEOUT 120)
