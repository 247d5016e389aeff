# The stage's microphone desks, offscreen.
lc_add_test(ui_livefeatures_desk_test GUI
  SOURCES DeskTest.cpp DeskTestUtil.h MenuTestUtil.h LiveFeaturesTestUtil.h
  LIBS yn_ui_livefeatures yn_resources Qt5::Test)
