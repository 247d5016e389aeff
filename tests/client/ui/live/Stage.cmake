# The stage: teacher card, stage buttons, desk strip, ceremony card and the
# rating hand-off inside the live window offscreen; then the stage end to end
# with the teacher here and a student as a live_peer against the stand-in.
set(_stage_libs yn_ui_live yn_handle yn_app yn_live yn_uikit yn_resources yn_emotions Qt5::Network Qt5::Test)
lc_add_test(ui_live_stage_test GUI
  SOURCES StageTest.cpp LiveFormTestKit.h
  LIBS ${_stage_libs} TIMEOUT 120)
