// The record layout as the C++ side sees it, for c_header_test.c.
#include <cstddef>

#include "motion_detect_c.h"
#include "c_header_layout.h"

extern "C" size_t cxx_layout(int which) {
#define QM_LAYOUT_ENTRY(e) e,
  const size_t layout[] = {QM_LAYOUT_ENTRIES(QM_LAYOUT_ENTRY)};
  return which >= 0 && size_t(which) < sizeof layout / sizeof layout[0] ? layout[which] : 0;
}
