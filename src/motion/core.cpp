// The detector core: record initialisation, user modes, per-frame change
// count against the reference frame, and the rest/moving/settling machine.
#include <sys/time.h>

#include <algorithm>
#include <cstring>

#include "frame/wait.h"
#include "imgproc/size_rules.h"
#include "motion/detect.h"
#include "simd/kernels.h"

using qm::image_size_for_code;
using qm::rows_fit;

namespace {

int saturate_int32(int64_t v) { return int(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

int64_t saturating_add(int64_t a, int64_t b) {
  int64_t sum;
  if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? INT64_MAX : INT64_MIN;
  return sum;
}

// Thresholds shrink with the share of rows that the crop removes.
int scale_by_crop(int thr, int cropRate) {
  return saturate_int32(int64_t(thr) * (100 - int64_t(cropRate)) / 100);
}

// Change mask of frame2 against frame1 into the scratch image, then count.
void compare_into(MotionDetection* md, const IplImageQM* frame2, IplImageQM* motion) {
  cvAbsDiffQM(md->frame1, frame2, motion);
  cvThresholdQM(motion, motion, QM_CHANGE_THRESHOLD, 255.0, QM_CV_THRESH_BINARY);
  getDifference(md, motion);
}

// The image shape that the road compares: one channel, rows back to back.
bool plain_grey(const IplImageQM* img) {
  return img->nChannels == 1 && img->widthStep == img->width;
}

// Whether the reference can take the next frame in its own buffer: it has
// exactly the record and buffer size that a new one for this frame would
// have, so refreshing it in place leaves the same record.
bool refreshable(const IplImageQM* ref, int width, int height, QM_IMAGE_TYPE imageType) {
  return ref && ref->imageData && ref->nSize == 0 && ref->depth == 0 && ref->width == width &&
         ref->height == height && plain_grey(ref) &&
         ref->imageSize == image_size_for_code(width, height, imageType);
}

// detect_motion for a grey frame whose reference is missing, reshaped, or
// refreshable: the steady state allocates nothing.
bool detect_grey(MotionDetection* md, IplImageQM* frame, int cut, bool fresh,
                 QM_IMAGE_TYPE imageType) {
  const int kept = frame->height - cut;
  IplImageQM* ref = fresh ? cvCreateImageQM(frame->width, kept, 1, imageType) : nullptr;
  if (fresh && !ref) return false;

  if (cut) {
    cvCutQM(frame, frame, cut);
    frame->height = kept;
  }
  md->number_of_changes = 0;
  const int64_t bytes = int64_t(kept) * frame->width;
  if (fresh) {
    // A fresh reference is compared with its own source: 0 changes.
    cvCopyImageQM(frame, ref);
    cvFreeImageQM(md->frame1);
    md->frame1 = ref;
  } else {
    // The count without a change mask and the frame over the reference, in
    // one pass; a new reference would hold zeros past the frame's bytes.
    unsigned char* data = md->frame1->imageData;
    md->number_of_changes =
        saturate_int32(qm::refresh_counting_changes(data, frame->imageData, bytes));
    std::memset(data + bytes, 0, size_t(md->frame1->imageSize - bytes));
  }
  updateState(md);
  return true;
}

// detectMotion with cut rows off the top of frame (0 for a working image that
// holds only the rows the crop keeps).
bool detect_cut(MotionDetection* md, IplImageQM* frame, int cut, QM_IMAGE_TYPE imageType) {
  const int kept = frame->height - cut;
  const bool fresh = !md->frame1 || md->frame1->width != frame->width || md->frame1->height != kept;
  if (plain_grey(frame) && (fresh || refreshable(md->frame1, frame->width, kept, imageType)))
    return detect_grey(md, frame, cut, fresh, imageType);

  // Any other shape goes through the toolkit's own operations, which also
  // report the mismatches they meet. The new reference, and the scratch
  // image shaped like the reference the frame is compared with, come first,
  // before anything changes.
  IplImageQM* ref = cvCreateImageQM(frame->width, kept, frame->nChannels, imageType);
  const IplImageQM* shape = fresh ? ref : md->frame1;
  IplImageQM* motion =
      ref ? cvCreateImageQM(shape->width, shape->height, shape->nChannels, QM_CV_RGB2GRAY)
          : nullptr;
  if (!motion) {
    cvFreeImageQM(ref);
    return false;
  }

  cvCutQM(frame, frame, cut);
  frame->height = kept;
  md->number_of_changes = 0;
  cvCopyImageQM(frame, ref);
  if (fresh) {
    // A fresh reference is compared with its own source: 0 changes.
    cvFreeImageQM(md->frame1);
    md->frame1 = ref;
  }
  compare_into(md, frame, motion);
  cvFreeImageQM(motion);
  if (!fresh) {
    cvFreeImageQM(md->frame1);
    md->frame1 = ref;
  }
  updateState(md);
  return true;
}

}  // namespace

namespace qm {

int crop_rows(int height, int cropRate) {
  return int(std::clamp<int64_t>(int64_t(height) * cropRate / 100, 0, height));
}

bool detect_motion(MotionDetection* md, IplImageQM* frame, QM_IMAGE_TYPE imageType) {
  if (!md || !rows_fit(frame)) return false;
  return detect_cut(md, frame, crop_rows(frame->height, md->cropRate), imageType);
}

bool detect_cropped(MotionDetection* md, IplImageQM* frame, QM_IMAGE_TYPE imageType) {
  if (!md || !rows_fit(frame)) return false;
  return detect_cut(md, frame, 0, imageType);
}

}  // namespace qm

extern "C" {

QM_API void initMotionDetection(MotionDetection* md, int min_thr, int max_thr, int minThrWaitTime,
                                int dstHeight, int cropRate, int serverWaitTime, int timer,
                                int64_t nowTime) {
  if (!md) return;
  md->dstHeight = dstHeight;
  md->min_thr = scale_by_crop(min_thr, cropRate);
  md->max_thr = scale_by_crop(max_thr, cropRate);
  md->minThrWaitTime = minThrWaitTime;
  md->fps = 5;
  md->number_of_changes = 0;
  md->state = 0;
  md->sever_wait_state = 0;
  md->send_state = 2;
  md->cropRate = cropRate;
  md->serverWaitTime = serverWaitTime;
  md->lastSend = 0;
  md->lossFrame = 1;
  md->lossFrameThr = 1;
  md->compareTimer = timer;
  // Both timers start one interval ahead, so the first frame is accepted
  // after two compare intervals and the first send after two send waits.
  md->lastTimer = saturating_add(nowTime, md->compareTimer);
  md->lastMdTimer = saturating_add(nowTime, serverWaitTime);
  md->frame1 = nullptr;  // a record is taken as fresh: nothing is released
}

QM_API void setUserMode(MotionDetection* md, int ocrFlag, int fingerFlag) {
  if (!md) return;
  if (fingerFlag) md->cropRate = 0;  // not restored by later calls
  if (ocrFlag && fingerFlag) {
    md->min_thr = 5;
    md->max_thr = 15;
  } else if (fingerFlag) {
    md->min_thr = 25;
    md->max_thr = 30;
  } else if (ocrFlag) {
    md->min_thr = 5;
    md->max_thr = 60;
  } else {
    md->min_thr = 20;
    md->max_thr = 60;
  }
}

QM_API void detectMotion(MotionDetection* md, IplImageQM* frame, QM_IMAGE_TYPE imageType) {
  qm::detect_motion(md, frame, imageType);
}

QM_API void imageCompare(MotionDetection* md, const IplImageQM* frame2) {
  if (!md || !md->frame1) return;
  const IplImageQM* ref = md->frame1;
  IplImageQM* motion = cvCreateImageQM(ref->width, ref->height, ref->nChannels, QM_CV_RGB2GRAY);
  if (!motion) return;
  compare_into(md, frame2, motion);
  cvFreeImageQM(motion);
}

QM_API void getDifference(MotionDetection* md, const IplImageQM* motion) {
  if (!md || !qm::rows_fit(motion, motion ? motion->width : 0)) return;
  int64_t count = 0;
  for (int y = 0; y < motion->height; ++y) {
    const unsigned char* row = motion->imageData + int64_t(y) * motion->widthStep;
    for (int x = 0; x < motion->width; ++x) count += row[x] == 255;
  }
  md->number_of_changes = saturate_int32(int64_t(md->number_of_changes) + count);
}

QM_API void updateState(MotionDetection* md) {
  if (!md) return;
  // The frame after a send starts again from rest.
  if (md->state >= md->send_state && md->lastSend == 1) md->state = 0;

  const int n = md->number_of_changes;
  if (md->state == 0) {
    if (n > md->max_thr) md->state = 1;
  } else if (md->state == 1) {
    if (n < md->min_thr) md->state = 2;
  } else if (md->state >= 2) {
    if (n >= md->min_thr)
      md->state = 1;
    else if (md->state < INT32_MAX)
      ++md->state;
  }
}

QM_API int getNumOfChanges(const MotionDetection* md) { return md ? md->number_of_changes : 0; }

QM_API int isCompareDue(const MotionDetection* md, int64_t nowTime) {
  return md && qm::waited(nowTime, md->lastTimer, md->compareTimer);
}

QM_API int64_t cTtime(void) {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  return int64_t(tv.tv_sec) * 1000 + int(tv.tv_usec) / 1000;
}

}  // extern "C"
