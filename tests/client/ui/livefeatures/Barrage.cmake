# The barrage layer over the video area, alone and in the live window.
lc_add_test(ui_livefeatures_barrage_test GUI
  SOURCES BarrageTest.cpp LIBS yn_ui_livefeatures yn_handle yn_app yn_resources yn_emotions Qt5::Test)
# The live chat parts' recording handles (the banner's button enters a room
# through the main presenter).
target_include_directories(ui_livefeatures_barrage_test PRIVATE ${CMAKE_SOURCE_DIR}/tests/client/ui/live)
