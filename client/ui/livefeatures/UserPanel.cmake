# The user panel lays the main window's real-name verification bar over the
# chat input.
target_link_libraries(yn_ui_livefeatures PUBLIC yn_ui_main)
