# The title bar in the real live window (recording live handle), its share
# ticket; the ads label; the download popup against the stand-in service.
set(_title_libs yn_ui_live yn_handle yn_app yn_live yn_uikit yn_resources yn_emotions Qt5::Network Qt5::Test)
lc_add_test(test_ui_live_title GUI
  SOURCES TitleTestKit.h TitleBarTest.cpp LiveFormTestKit.h
  LIBS ${_title_libs} TIMEOUT 120)
lc_add_test(test_ui_live_title_download GUI
  SOURCES TitleTestKit.h TitleDownloadTest.cpp LiveFormTestKit.h
  LIBS ${_title_libs} TIMEOUT 120)
lc_add_test(test_ui_live_title_ads GUI
  SOURCES TitleTestKit.h TitleAdsTest.cpp LiveFormTestKit.h
  LIBS ${_title_libs} TIMEOUT 120)
