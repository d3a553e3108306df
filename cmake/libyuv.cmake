# libyuv, which md-replay (colour conversion for viewing), its fuzz harnesses
# and the benchmarks' libyuv peer use; the library itself does not. Debian's
# libyuv has no pkg-config or CMake package file, so the library and its
# header are looked up by name (Debian: libyuv-dev). When both are found,
# defines the imported target qm_libyuv (the library, its include directory);
# otherwise none, and each user says what it leaves out.
include_guard(GLOBAL)
find_library(QM_YUV_LIBRARY yuv)
find_path(QM_YUV_INCLUDE_DIR libyuv.h)
if(QM_YUV_LIBRARY AND QM_YUV_INCLUDE_DIR)
  add_library(qm_libyuv UNKNOWN IMPORTED GLOBAL)
  set_target_properties(qm_libyuv PROPERTIES IMPORTED_LOCATION ${QM_YUV_LIBRARY}
                                             INTERFACE_INCLUDE_DIRECTORIES ${QM_YUV_INCLUDE_DIR})
endif()
