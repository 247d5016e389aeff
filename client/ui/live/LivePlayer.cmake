# The video pipeline converts and scales frames with Debian's libyuv.
find_path(LIBYUV_INCLUDE_DIR libyuv/scale_argb.h REQUIRED)
find_library(LIBYUV_LIBRARY NAMES yuv REQUIRED)
target_include_directories(yn_ui_live PRIVATE ${LIBYUV_INCLUDE_DIR})
target_link_libraries(yn_ui_live PUBLIC ${LIBYUV_LIBRARY} qavsdk_headers)
