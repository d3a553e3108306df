// The six pixel formats as a camera hands them over, with the code and the
// channel count a host passes, and the length of a frame's buffer: one table
// for the tests, the benchmarks and the soak replay (which include it from
// here, as none of them is part of the library).
#ifndef QM_TESTS_PIXEL_FORMATS_H_
#define QM_TESTS_PIXEL_FORMATS_H_

#include <cstddef>

#include "motion_detect_c.h"

namespace qmtest {

struct Format {
  const char* name;
  QM_IMAGE_TYPE code;
  int channels;
};

constexpr Format kFormats[] = {
    {"grey", QM_CV_GRAY2GRAY, 1},     {"bgr", QM_CV_BGR2GRAY, 3},
    {"rgb", QM_CV_RGB2GRAY, 3},       {"nv21", QM_CV_YUV2GRAY_NV21, 1},
    {"uyvy", QM_CV_YUV2GRAY_UYVY, 2}, {"yuyv", QM_CV_YUV2GRAY_YUYV, 2},
};

// Bytes of the caller's buffer for a w x h frame in format f (the library's
// rule: the whole frame getOutImgSize tells); 0 for sizes that describe no
// frame.
inline size_t frame_length(const Format& f, int w, int h) {
  const int n = getOutImgSize(w, h, f.channels, f.code, 1);
  return n > 0 ? size_t(n) : 0;
}

}  // namespace qmtest

#endif  // QM_TESTS_PIXEL_FORMATS_H_
