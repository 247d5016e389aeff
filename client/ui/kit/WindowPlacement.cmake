# The window placement asks the X11 display whether a compositing manager
# runs (libxcb); without libxcb every display counts as composited.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(LC_KIT_XCB QUIET IMPORTED_TARGET xcb)
endif()
if(LC_KIT_XCB_FOUND)
  target_link_libraries(yn_uikit PUBLIC PkgConfig::LC_KIT_XCB)
  set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/YnWindowPlacement.cpp PROPERTIES
    COMPILE_DEFINITIONS LC_HAVE_XCB)
else()
  message(WARNING "libxcb1-dev is missing: frameless windows keep their shadow margin without a compositor")
endif()
if(LC_KIT_XCB_FOUND)
  # The cover watch asks the display when a window can no longer be seen;
  # a window given a new owner while on screen tells the window manager.
  set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/YnWindowCover.cpp
    ${CMAKE_CURRENT_LIST_DIR}/YnWindowOwner.cpp PROPERTIES COMPILE_DEFINITIONS LC_HAVE_XCB)
endif()
