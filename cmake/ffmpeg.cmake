# FFmpeg's libraries (libavformat, libavcodec, libavutil, libswscale), with
# which md-replay reads recordings (MP4, MOV, MKV, WebM, AVI, ...) and its
# fuzz harness decodes them. Found through pkg-config (Debian:
# libavformat-dev libavcodec-dev libavutil-dev libswscale-dev). QM_FFMPEG:
# AUTO uses them when found, ON requires them, OFF leaves them out (the tool
# then reads Y4M and raw frames only, and refuses a recording). When used,
# defines the interface target qm_ffmpeg.
include_guard(GLOBAL)
set(QM_FFMPEG AUTO CACHE STRING "md-replay reads recordings with FFmpeg's libraries: AUTO, ON, OFF")
set_property(CACHE QM_FFMPEG PROPERTY STRINGS AUTO ON OFF)
if(NOT QM_FFMPEG STREQUAL "OFF")
  find_package(PkgConfig QUIET)
  if(PKG_CONFIG_FOUND)
    pkg_check_modules(QM_AV QUIET IMPORTED_TARGET GLOBAL libavformat libavcodec libavutil libswscale)
  endif()
  if(QM_AV_FOUND)
    add_library(qm_ffmpeg INTERFACE)
    target_link_libraries(qm_ffmpeg INTERFACE PkgConfig::QM_AV)
    target_compile_definitions(qm_ffmpeg INTERFACE QM_HAVE_FFMPEG=1)
  elseif(QM_FFMPEG STREQUAL "ON")
    message(FATAL_ERROR "QM_FFMPEG=ON but FFmpeg's libraries were not found (Debian: "
                        "libavformat-dev libavcodec-dev libavutil-dev libswscale-dev)")
  else()
    message(STATUS "md-replay without recordings: FFmpeg's libraries not found (Debian: "
                   "libavformat-dev libavcodec-dev libavutil-dev libswscale-dev)")
  endif()
endif()
