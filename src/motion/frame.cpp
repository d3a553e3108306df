// The road of one camera frame: compare gate, working image, detection, send
// gate, output. Read top to bottom in frame_road().
#include "../imgproc/internal.h"
#include "gate.h"
#include "internal.h"

namespace {

using qm::waited;

// Bytes that the road reads from a frame of this code: its grey conversion
// and its halving. A code without a layout is never read.
int64_t bytes_read(int code, int64_t w, int64_t h) {
  switch (code) {
    case QM_CV_GRAY2GRAY:
      return w * h;
    case QM_CV_BGR2GRAY:
    case QM_CV_RGB2GRAY:
      return w * h * 3;
    case QM_CV_YUV2GRAY_420:
      return w * h * 3 / 2;
    case QM_CV_YUV2GRAY_UYVY:
    case QM_CV_YUV2GRAY_YUY2:
      return w * h * 2;
    default:
      return 0;
  }
}

// The caller's frame holds w*h*channels bytes, or (w*h*3)/2 for 4:2:0. It
// can be worked on when that length fits 32 bits and covers all the road
// reads (so BGR/RGB need 3 channels, packed 4:2:2 two).
bool frame_is_readable(int width, int height, int channels, int code) {
  if (width < 1 || height < 1) return false;
  const int64_t w = width, h = height;
  const int64_t length = code == QM_CV_YUV2GRAY_420 ? w * h * 3 / 2 : w * h * channels;
  return length <= qm::kMaxBytes && length >= bytes_read(code, w, h);
}

// The grey frame sampled down to dstHeight rows, aspect kept; NULL when the
// working width comes out below 1 or memory is short.
IplImageQM* make_working_image(const MotionDetection* md, const unsigned char* image,
                               int width, int height, int channels, QM_IMAGE_TYPE code) {
  if (md->dstHeight < 1) return nullptr;
  const int64_t workWidth = int64_t(md->dstHeight) * width / height;
  if (workWidth < 1 || workWidth * md->dstHeight > qm::kMaxBytes) return nullptr;
  IplImageQM* work = cvCreateImageQM(int(workWidth), md->dstHeight, 1, QM_CV_GRAY2GRAY);
  if (!work) return nullptr;

  if (code == QM_CV_YUV2GRAY_420) {
    cvGrayRsizeNear(image, width, height, work);  // the luma plane, where it lies
    return work;
  }
  IplImageQM* grey = cvCreateImageGRAYQMByUChar(image, width, height, channels, code);
  if (!grey) {
    cvFreeImageQM(work);
    return nullptr;
  }
  cvRsizeNear(grey, work);
  cvFreeImageQM(grey);
  return work;
}

// Where an accepted frame's thresholds come from.
struct Thresholds {
  bool fromModes;
  int ocrFlag, fingerFlag;  // when fromModes
  int minThr, maxThr;       // otherwise
};

unsigned char* frame_road(MotionDetection* md, unsigned char* image, int width, int height,
                          int channels, QM_IMAGE_TYPE code, int64_t nowTime,
                          const Thresholds& thr, int ocrFlag) {
  // 1. Compare gate: too soon after the last accepted frame, no work at all.
  if (!md || !waited(nowTime, md->lastTimer, md->compareTimer)) return nullptr;
  if (!image || !frame_is_readable(width, height, channels, code)) return nullptr;

  // 2. Working image.
  IplImageQM* work = make_working_image(md, image, width, height, channels, code);
  if (!work) return nullptr;

  // 3. Detection. Should it fail for want of memory, the record goes back to
  // how it was before this frame.
  const MotionDetection before = *md;
  md->lastTimer = nowTime;
  if (thr.fromModes) {
    setUserMode(md, thr.ocrFlag, thr.fingerFlag);
  } else {
    md->max_thr = thr.maxThr;
    md->min_thr = thr.minThr;
  }
  if (!qm::detect_motion(md, work, QM_CV_GRAY2GRAY)) {
    *md = before;
    cvFreeImageQM(work);
    return nullptr;
  }

  // 4. Send gate: settled, and the send wait has passed.
  unsigned char* out = nullptr;
  if (md->state >= md->send_state &&
      waited(nowTime, md->lastMdTimer, md->serverWaitTime)) {
    md->lastMdTimer = nowTime;
    md->lastSend = 1;
    // 5. Output: the frame itself, or halved in place.
    out = getOutImgData(image, code, height, width, ocrFlag);
  } else {
    md->lastSend = 0;
  }
  cvFreeImageQM(work);
  return out;
}

}  // namespace

extern "C" {

QM_API unsigned char* getMotionResult(MotionDetection* md, unsigned char* image, int width,
                                      int height, int channels, QM_IMAGE_TYPE imageType,
                                      int64_t nowTime, int ocrFlag, int fingerFlag) {
  return frame_road(md, image, width, height, channels, imageType, nowTime,
                    {true, ocrFlag, fingerFlag, 0, 0}, ocrFlag);
}

QM_API unsigned char* getMotionResultThreshold(MotionDetection* md, unsigned char* image,
                                               int width, int height, int channels,
                                               QM_IMAGE_TYPE imageType, int64_t nowTime,
                                               int min_thr, int max_thr, int ocrFlag) {
  return frame_road(md, image, width, height, channels, imageType, nowTime,
                    {false, 0, 0, min_thr, max_thr}, ocrFlag);
}

QM_API unsigned char* getOutImgData(unsigned char* image, QM_IMAGE_TYPE imageType,
                                    int srcHeight, int srcWidth, int ocrFlag) {
  if (!image) return nullptr;
  if (ocrFlag) return image;  // text-reading mode: full size, untouched
  switch (imageType) {
    case QM_CV_YUV2GRAY_420:
      cvHalfYUV420(image, image, srcHeight, srcWidth);
      return image;
    case QM_CV_YUV2GRAY_UYVY:
    case QM_CV_YUV2GRAY_YUY2:
      cvHalfYUV422(image, image, srcHeight, srcWidth);
      return image;
    case QM_CV_BGR2GRAY:
    case QM_CV_RGB2GRAY:
      cvHalfRGB(image, image, srcHeight, srcWidth, 3);
      return image;
    case QM_CV_GRAY2GRAY:
      cvHalfRGB(image, image, srcHeight, srcWidth, 1);
      return image;
    default:
      return nullptr;
  }
}

}  // extern "C"
