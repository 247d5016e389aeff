# The room's votes: the vote button and list driven directly, the service's
# vote pages in the vote window against the stand-in, and a vote from start
# to results between this process's window and a student's live_peer window.
lc_add_test(ui_livefeatures_vote_test GUI
  SOURCES VoteNativeTest.cpp LIBS yn_ui_livefeatures yn_resources Qt5::Test)
lc_add_test(ui_livefeatures_vote_pages_test GUI
  SOURCES VotePagesTest.cpp LIBS yn_ui_livefeatures yn_resources Qt5::Test Qt5::Network TIMEOUT 300)
set(LC_VOTE_ROOM_TEST_HOME ${CMAKE_BINARY_DIR}/test-home/ui-livefeatures-vote-room)
file(MAKE_DIRECTORY ${LC_VOTE_ROOM_TEST_HOME})
lc_add_test(ui_livefeatures_vote_room_test GUI
  SOURCES VoteRoomTest.cpp ../live/LiveRoomTestKit.h ../../live/LiveMgrTestKit.h
  LIBS yn_ui_livefeatures yn_ui_live yn_handle yn_app yn_live yn_uikit yn_resources yn_emotions Qt5::Network
  Qt5::Test YnIO TIMEOUT 240)
add_dependencies(ui_livefeatures_vote_room_test live_peer)
set_property(TEST ui_livefeatures_vote_room_test APPEND PROPERTY ENVIRONMENT "HOME=${LC_VOTE_ROOM_TEST_HOME}")
