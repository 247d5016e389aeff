# The stage: teacher card, stage buttons, desk strip, ceremony card and the
# rating hand-off inside the live window offscreen; then the stage end to end
# with the teacher here and a student as a live_peer against the stand-in.
set(_stage_libs yn_ui_live yn_handle yn_app yn_live yn_uikit yn_resources yn_emotions Qt5::Network Qt5::Test)
lc_add_test(ui_live_stage_test GUI
  SOURCES StageTest.cpp LiveFormTestKit.h
  LIBS ${_stage_libs} TIMEOUT 120)
# Both ends of the floor: the teacher's window here with the student as a
# live_peer, and the student's window here with the teacher as a live_peer.
set(LC_STAGE_ROOM_TEST_HOME ${CMAKE_BINARY_DIR}/test-home/ui-live-stage-room)
file(MAKE_DIRECTORY ${LC_STAGE_ROOM_TEST_HOME}/teacher ${LC_STAGE_ROOM_TEST_HOME}/student)
foreach(_end teacher student)
  lc_add_test(ui_live_stage_room_${_end}_test GUI
    SOURCES StageRoomTest.cpp LiveRoomTestKit.h ../../live/LiveMgrTestKit.h
    LIBS ${_stage_libs} yn_ads YnIO TIMEOUT 420)
  add_dependencies(ui_live_stage_room_${_end}_test live_peer)
  set_property(TEST ui_live_stage_room_${_end}_test APPEND PROPERTY ENVIRONMENT
    "HOME=${LC_STAGE_ROOM_TEST_HOME}/${_end}")
endforeach()
target_compile_definitions(ui_live_stage_room_teacher_test PRIVATE LC_STAGE_ROOM_TEACHER=1)
