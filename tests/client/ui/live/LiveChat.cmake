# The live room's chat parts: history view, notice, mention bar, input,
# quick replies, rating window, notice editor and treasure banner, offscreen
# against the real pages.
set(_livechat_libs yn_ui_live yn_resources yn_emotions Qt5::Test)
lc_add_test(ui_live_chat_test GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/LiveChatViewTest.cpp ${CMAKE_CURRENT_LIST_DIR}/LiveChatInputTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/LiveChatWindowsTest.cpp ${CMAKE_CURRENT_LIST_DIR}/LiveChatTestKit.h
  LIBS ${_livechat_libs})
set_target_properties(ui_live_chat_test PROPERTIES AUTOMOC ON)
target_include_directories(ui_live_chat_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})

# The quick replies with the room's chat service and the real ynReply table
# in a temporary HOME.
lc_add_test(ui_live_chat_replies_test GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/LiveChatRepliesTest.cpp ${CMAKE_CURRENT_LIST_DIR}/LiveChatTestKit.h
  LIBS yn_ui_live yn_live yn_db yn_resources yn_emotions Qt5::Test)
target_include_directories(ui_live_chat_replies_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})
