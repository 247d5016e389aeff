# The title bar's popups and the download popup open addresses outside
# through the program's one opener (client/handle).
target_link_libraries(yn_ui_live PUBLIC yn_handle)
