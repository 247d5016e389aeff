# The fireworks overlay with its real page (offscreen; the page's clock is
# moved by the tests) and over the in-window player.
lc_add_test(ui_livefeatures_fireworks_test GUI
  SOURCES FireworksTest.cpp
  LIBS yn_ui_livefeatures yn_handle yn_resources Qt5::Test Qt5::WebKitWidgets TIMEOUT 180)
set_target_properties(ui_livefeatures_fireworks_test PROPERTIES AUTOMOC ON)
target_include_directories(ui_livefeatures_fireworks_test PRIVATE ${CMAKE_SOURCE_DIR}/tests/client/ui/live)
