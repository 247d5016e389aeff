# The user panel offscreen (its parts, search, reset, seams, screenshots).
lc_add_test(ui_livefeatures_userpanel_test GUI SOURCES UserPanelTest.cpp LiveFeaturesTestUtil.h
  LIBS yn_ui_livefeatures yn_resources yn_emotions Qt5::Test)
