// The straightforward frame road, composed from the toolkit's exported
// operations one by one: the whole frame to grey, sampled down by nearest
// neighbour, cropped, compared through a scratch change mask, a new reference
// made every frame, the output halved by the byte model. fast_road_test holds
// the library's road to it byte for byte, and the benchmarks time it beside
// the library's.
#ifndef QM_TESTS_STRAIGHT_ROAD_H_
#define QM_TESTS_STRAIGHT_ROAD_H_

#include <algorithm>
#include <cstddef>
#include <vector>

#include "half_model.h"
#include "motion_detect_c.h"

namespace qmtest {

struct FrameShape {
  int w, h, channels, code;
};

// The caller's buffer for the frame (getOutImgSize, whole); 0 for claims
// that describe no frame.
inline size_t frame_length(const FrameShape& f) {
  const int n = getOutImgSize(f.w, f.h, f.channels, QM_IMAGE_TYPE(f.code), 1);
  return n > 0 ? size_t(n) : 0;
}

// Where a frame's thresholds come from, as the two entry points take them.
struct Call {
  bool fromModes;
  int ocrFlag, fingerFlag, minThr, maxThr;
};

// Comparison, change mask and reference as the toolkit's operations give
// them one by one.
inline void reference_detect(MotionDetection* md, IplImageQM* frame) {
  const int cut = frame->height * md->cropRate / 100;
  cvCutQM(frame, frame, cut);
  frame->height -= cut;
  md->number_of_changes = 0;
  const bool fresh =
      !md->frame1 || md->frame1->width != frame->width || md->frame1->height != frame->height;
  auto new_reference = [&] {
    cvFreeImageQM(md->frame1);
    md->frame1 = cvCreateImageQM(frame->width, frame->height, frame->nChannels, QM_CV_GRAY2GRAY);
    cvCopyImageQM(frame, md->frame1);
  };
  if (fresh) new_reference();
  IplImageQM* motion =
      cvCreateImageQM(md->frame1->width, md->frame1->height, md->frame1->nChannels, QM_CV_RGB2GRAY);
  cvAbsDiffQM(md->frame1, frame, motion);
  cvThresholdQM(motion, motion, double(QM_CHANGE_THRESHOLD), 255.0, QM_CV_THRESH_BINARY);
  getDifference(md, motion);
  cvFreeImageQM(motion);
  if (!fresh) new_reference();
  updateState(md);
}

inline unsigned char* reference_output(unsigned char* image, const FrameShape& f, int ocrFlag) {
  if (ocrFlag) return image;
  const int kind = half_kind(f.code);
  if (kind == 0) return nullptr;
  const std::vector<unsigned char> half = half_model(kind, image, f.h, f.w);
  std::copy(half.begin(), half.end(), image);
  return image;
}

// The straightforward road. Frames here are always whole and of a valid
// channel count; timestamps stay far from the 64-bit limits.
inline unsigned char* straight_road(MotionDetection* md, unsigned char* image, const FrameShape& f,
                                    int64_t now, const Call& call) {
  if (now - md->lastTimer < md->compareTimer) return nullptr;
  if (md->dstHeight < 1) return nullptr;
  const int workWidth = md->dstHeight * f.w / f.h;
  if (workWidth < 1) return nullptr;
  md->lastTimer = now;
  if (call.fromModes) {
    setUserMode(md, call.ocrFlag, call.fingerFlag);
  } else {
    md->max_thr = call.maxThr;
    md->min_thr = call.minThr;
  }
  IplImageQM* work = cvCreateImageQM(workWidth, md->dstHeight, 1, QM_CV_GRAY2GRAY);
  if (f.code == QM_CV_YUV2GRAY_420) {
    cvGrayRsizeNear(image, f.w, f.h, work);
  } else {
    IplImageQM* grey =
        cvCreateImageGRAYQMByUChar(image, f.w, f.h, f.channels, QM_IMAGE_TYPE(f.code));
    cvRsizeNear(grey, work);
    cvFreeImageQM(grey);
  }
  reference_detect(md, work);
  cvFreeImageQM(work);
  if (md->state >= md->send_state && now - md->lastMdTimer >= md->serverWaitTime) {
    md->lastMdTimer = now;
    md->lastSend = 1;
    return reference_output(image, f, call.ocrFlag);
  }
  md->lastSend = 0;
  return nullptr;
}

}  // namespace qmtest

#endif  // QM_TESTS_STRAIGHT_ROAD_H_
