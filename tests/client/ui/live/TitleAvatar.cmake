# The animated avatar label on its own: frames, the avatar picture and its URL,
# the checks before a picture is decoded.
lc_add_test(test_ui_live_avatar_label GUI
  SOURCES TitleAvatarLabelTest.cpp
  LIBS yn_ui_live yn_resources Qt5::Test TIMEOUT 60)
