# The live room's people lists (member tree, search, VIP rankings) and fan
# medals, each group in a binary of its own, offscreen.
set(_lf_libs yn_ui_livefeatures yn_resources Qt5::Test)
lc_add_test(ui_livefeatures_members_test GUI
  SOURCES MembersModelTest.cpp MembersPaintTest.cpp LiveFeaturesTestUtil.h LIBS ${_lf_libs})
lc_add_test(ui_livefeatures_vip_test GUI SOURCES VipListTest.cpp LiveFeaturesTestUtil.h LIBS ${_lf_libs})
lc_add_test(ui_livefeatures_medals_test GUI SOURCES MedalsTest.cpp LiveFeaturesTestUtil.h LIBS ${_lf_libs})
lc_add_test(ui_livefeatures_menu_test GUI SOURCES MenuTest.cpp MenuTestUtil.h LiveFeaturesTestUtil.h LIBS ${_lf_libs})
