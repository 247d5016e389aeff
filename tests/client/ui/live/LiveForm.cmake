# The live window: its event table against recording parts, and the window
# itself offscreen against the stand-in (open, enter a room, leave, next
# course in the same window).
set(_live_form_libs yn_ui_live yn_handle yn_app yn_live yn_uikit yn_resources yn_emotions Qt5::Network)
lc_add_test(ui_live_form_dispatch_test GUI
  SOURCES LiveFormDispatchTest.cpp LiveFormTestKit.h
  LIBS ${_live_form_libs} TIMEOUT 120)
lc_add_test(ui_live_form_window_test GUI
  SOURCES LiveFormWindowTest.cpp LiveFormTestKit.h ../../live/LiveMgrTestKit.h
  LIBS ${_live_form_libs} yn_ui_main YnIO TIMEOUT 180)
# A chat line's road through the window: alice here, Bob as a live_peer.
lc_add_test(ui_live_form_road_test GUI
  SOURCES LiveFormRoadTest.cpp LiveRoomTestKit.h ../../live/LiveMgrTestKit.h
  LIBS ${_live_form_libs} YnIO TIMEOUT 180)
add_dependencies(ui_live_form_road_test live_peer)
