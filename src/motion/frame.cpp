// The road of one camera frame: compare gate, working image, detection, send
// gate, output. Read top to bottom in frame_road().
#include <cstdlib>
#include <memory>

#include "../imgproc/internal.h"
#include "gate.h"
#include "internal.h"
#include "sample.h"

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
  // w*h first: times a channel count it could pass 64 bits.
  if (w * h > qm::kMaxBytes) return false;
  const int64_t length = code == QM_CV_YUV2GRAY_420 ? w * h * 3 / 2 : w * h * channels;
  if (length > qm::kMaxBytes || length < bytes_read(code, w, h)) return false;
  // Nor is a frame whose grey image (sized by its code's rule) would pass
  // 32-bit sizes, as the toolkit's grey conversion refuses it.
  return code == QM_CV_YUV2GRAY_420 || qm::image_size_for_code(w, h, code) <= qm::kMaxBytes;
}

// Working images up to this many bytes live on the stack, so that a frame
// of the usual working sizes (66 x 50 for 640 x 480) costs no allocation.
constexpr int64_t kStackWorkingBytes = 32 * 1024;

// Working width: dstHeight rows with the frame's aspect kept. 0 when it comes
// out below 1 or the working image would not fit 32-bit sizes.
int working_width(const MotionDetection* md, int width, int height) {
  if (md->dstHeight < 1) return 0;
  const int64_t workWidth = int64_t(md->dstHeight) * width / height;
  // Divided, not multiplied: the width alone can pass 32 bits.
  if (workWidth < 1 || workWidth > qm::kMaxBytes / md->dstHeight) return 0;
  return int(workWidth);
}

// A one-channel grey record over pixels, as cvCreateImageQM(w, h, 1, 0) would
// describe it.
IplImageQM grey_record(unsigned char* pixels, int w, int h) {
  IplImageQM img = {};
  img.nChannels = 1;
  img.width = w;
  img.height = h;
  img.imageSize = w * h;
  img.imageData = pixels;
  img.widthStep = w;
  return img;
}

struct FreeDeleter {
  void operator()(unsigned char* p) const { std::free(p); }
};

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

  // 2. Working image, sampled straight from the frame: only the sampled
  // pixels are converted to grey. On the stack when small, else the heap.
  const int workWidth = working_width(md, width, height);
  if (workWidth < 1) return nullptr;
  const int64_t workBytes = int64_t(workWidth) * md->dstHeight;
  unsigned char stackPixels[kStackWorkingBytes];
  std::unique_ptr<unsigned char[], FreeDeleter> heapPixels;
  if (workBytes > kStackWorkingBytes) {
    heapPixels.reset(static_cast<unsigned char*>(std::malloc(size_t(workBytes))));
    if (!heapPixels) return nullptr;
  }
  IplImageQM work =
      grey_record(heapPixels ? heapPixels.get() : stackPixels, workWidth, md->dstHeight);
  qm::sample_grey(image, width, height, channels, code, &work);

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
  if (!qm::detect_motion(md, &work, QM_CV_GRAY2GRAY)) {
    *md = before;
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
