// The record layout as the C++ side sees it, for c_header_test.c: entry
// which of c_header_layout.h, or 0 past its end.
#include "c_header_layout.h"

#include <cstddef>

#include "camera_frame_c.h"
#include "motion_detect_c.h"
#include "steady_detect_c.h"

extern "C" size_t cxx_layout(int which) {
#define QM_LAYOUT_ENTRY(e, lp64, ilp32) e,
  const size_t layout[] = {QM_LAYOUT_ENTRIES(QM_LAYOUT_ENTRY)};
  return which >= 0 && size_t(which) < sizeof layout / sizeof layout[0] ? layout[which] : 0;
}
