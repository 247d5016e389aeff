# The gift bar, its forms and pages: pages and forms offscreen against a
# recording live presenter, and the bar in a real live window against the
# stand-in.
set(_gift_libs yn_ui_livefeatures yn_handle yn_resources Qt5::Test)
lc_add_test(ui_livefeatures_gift_pages_test GUI
  SOURCES GiftPagesTest.cpp GiftTestKit.h LIBS ${_gift_libs} TIMEOUT 120)
lc_add_test(ui_livefeatures_gift_forms_test GUI
  SOURCES GiftFormsTest.cpp GiftTestKit.h LIBS ${_gift_libs} TIMEOUT 120)
lc_add_test(ui_livefeatures_gift_room_test GUI
  SOURCES GiftRoomTest.cpp GiftTestKit.h ../../live/LiveMgrTestKit.h
  LIBS ${_gift_libs} yn_ui_live yn_app yn_live yn_uikit yn_emotions yn_ui_main YnIO Qt5::Network TIMEOUT 180)
set(LC_GIFT_TEST_HOME ${CMAKE_BINARY_DIR}/test-home/ui-gift-room)
file(MAKE_DIRECTORY ${LC_GIFT_TEST_HOME})
set_property(TEST ui_livefeatures_gift_room_test APPEND PROPERTY ENVIRONMENT "HOME=${LC_GIFT_TEST_HOME}")
