// The record layout as the C++ side sees it, for c_header_test.c.
#include <cstddef>

#include "motion_detect_c.h"

extern "C" size_t cxx_layout(int which) {
  const size_t layout[] = {
      sizeof(IplImageQM),
      offsetof(IplImageQM, nChannels),
      offsetof(IplImageQM, width),
      offsetof(IplImageQM, imageSize),
      offsetof(IplImageQM, imageData),
      offsetof(IplImageQM, widthStep),
      sizeof(MotionDetection),
      offsetof(MotionDetection, min_thr),
      offsetof(MotionDetection, state),
      offsetof(MotionDetection, lossFrameThr),
      offsetof(MotionDetection, compareTimer),
      offsetof(MotionDetection, lastTimer),
      offsetof(MotionDetection, lastMdTimer),
      offsetof(MotionDetection, frame1),
      sizeof(QM_IMAGE_TYPE),
  };
  return which >= 0 && size_t(which) < sizeof layout / sizeof layout[0] ? layout[which] : 0;
}
