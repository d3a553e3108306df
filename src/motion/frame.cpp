// The road every frame of the exact detector takes, packed or camera frame
// (frame_road: compare gate, working image, detection, send gate), and the
// packed frames' entry points on it (getMotionResult,
// getMotionResultThreshold), which then halve the frame to send in place
// (getOutImgData; getOutImgSize tells its bytes). The camera-frame entry
// points (camera.cpp) run the same road and write the frame to send packed
// into the caller's buffer.
#include <cstdlib>
#include <memory>

#include "frame/format.h"
#include "frame/luma_rows.h"
#include "frame/rules.h"
#include "frame/wait.h"
#include "imgproc/size_rules.h"
#include "motion/detect.h"
#include "motion/road.h"
#include "motion/sample.h"

namespace {

using qm::RoadEnd;
using qm::waited;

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

}  // namespace

namespace qm {

RoadEnd frame_road(MotionDetection* md, const LumaRows& frame, int64_t nowTime,
                   const Thresholds& thr) {
  // 1. Compare gate: too soon after the last accepted frame, no work at all.
  if (!waited(nowTime, md->lastTimer, md->compareTimer)) return RoadEnd::kDropped;
  const int workWidth = working_width(md, frame.width, frame.height);
  if (workWidth < 1) return RoadEnd::kDropped;

  // The frame's thresholds first: finger mode turns the crop off. Should the
  // detection fail for want of memory, the record goes back to how it was.
  const MotionDetection before = *md;
  md->lastTimer = nowTime;
  if (thr.fromModes) {
    setUserMode(md, thr.ocrFlag, thr.fingerFlag);
  } else {
    md->max_thr = thr.maxThr;
    md->min_thr = thr.minThr;
  }

  // 2. Working image: only the rows the crop keeps, sampled straight from
  // the frame (only the sampled pixels are converted to grey) into place. On
  // the stack when small, else the heap.
  const int cut = crop_rows(md->dstHeight, md->cropRate);
  const int kept = md->dstHeight - cut;
  const int64_t keptBytes = int64_t(workWidth) * kept;
  unsigned char stackPixels[kStackWorkingBytes];
  std::unique_ptr<unsigned char[], FreeDeleter> heapPixels;
  if (keptBytes > kStackWorkingBytes) {
    heapPixels.reset(static_cast<unsigned char*>(std::malloc(size_t(keptBytes))));
    if (!heapPixels) {
      *md = before;
      return RoadEnd::kNoMemory;
    }
  }
  IplImageQM work = grey_record(heapPixels ? heapPixels.get() : stackPixels, workWidth, kept);
  sample_rows(frame, sampler_for(frame, workWidth), workWidth, cut, kept, work.imageData);

  // 3. Detection on the kept rows: compare, count, refresh the reference,
  // step the state.
  if (!detect_cropped(md, &work, QM_CV_GRAY2GRAY)) {
    *md = before;
    return RoadEnd::kNoMemory;
  }

  // 4. Send gate: settled, and the send wait has passed.
  if (md->state >= md->send_state && waited(nowTime, md->lastMdTimer, md->serverWaitTime)) {
    md->lastMdTimer = nowTime;
    md->lastSend = 1;
    return RoadEnd::kSent;
  }
  md->lastSend = 0;
  return RoadEnd::kCompared;
}

}  // namespace qm

namespace {

// The packed entry points: the road, then 5. the frame to send in place.
unsigned char* packed_road(MotionDetection* md, unsigned char* image, int width, int height,
                           int channels, QM_IMAGE_TYPE code, int64_t nowTime,
                           const qm::Thresholds& thr, int ocrFlag) {
  const qm::PixelFormat* f = qm::packed_format(code);
  if (!md || !image || !qm::frame_is_readable(width, height, channels, f)) return nullptr;
  const qm::LumaRows rows = qm::packed_luma_rows(image, width, height, channels, f);
  if (qm::frame_road(md, rows, nowTime, thr) != RoadEnd::kSent) return nullptr;
  return getOutImgData(image, code, height, width, ocrFlag);
}

}  // namespace

extern "C" {

QM_API unsigned char* getMotionResult(MotionDetection* md, unsigned char* image, int width,
                                      int height, int channels, QM_IMAGE_TYPE imageType,
                                      int64_t nowTime, int ocrFlag, int fingerFlag) {
  return packed_road(md, image, width, height, channels, imageType, nowTime,
                     qm::Thresholds::modes(ocrFlag, fingerFlag), ocrFlag);
}

QM_API unsigned char* getMotionResultThreshold(MotionDetection* md, unsigned char* image, int width,
                                               int height, int channels, QM_IMAGE_TYPE imageType,
                                               int64_t nowTime, int min_thr, int max_thr,
                                               int ocrFlag) {
  return packed_road(md, image, width, height, channels, imageType, nowTime,
                     qm::Thresholds::fixed(min_thr, max_thr), ocrFlag);
}

QM_API unsigned char* getOutImgData(unsigned char* image, QM_IMAGE_TYPE imageType, int srcHeight,
                                    int srcWidth, int ocrFlag) {
  if (!image) return nullptr;
  if (ocrFlag) return image;  // text-reading mode: full size, untouched
  const qm::PixelFormat* f = qm::packed_format(imageType);
  if (!f) return nullptr;
  switch (f->halving) {
    case qm::Halving::k420:
      cvHalfYUV420(image, image, srcHeight, srcWidth);
      break;
    case qm::Halving::k422:
      cvHalfYUV422(image, image, srcHeight, srcWidth);
      break;
    case qm::Halving::kPixels:
      cvHalfRGB(image, image, srcHeight, srcWidth, f->pixelBytes);
      break;
  }
  return image;
}

QM_API int getOutImgSize(int width, int height, int channels, QM_IMAGE_TYPE imageType,
                         int ocrFlag) {
  if (width < 1 || height < 1) return -1;
  const int64_t w = width, h = height;
  // w*h first: times a channel count it could pass 64 bits.
  if (w * h > qm::kMaxBytes) return -1;
  const int64_t whole = qm::host_frame_bytes(w, h, channels, imageType);
  if (whole < 0 || whole > qm::kMaxBytes) return -1;
  if (ocrFlag) return int(whole);
  // getOutImgData halves only the codes with a layout.
  if (qm::packed_pixel_bytes(imageType) == 0) return -1;
  return int(qm::half_frame_bytes(w, h, imageType));
}

}  // extern "C"
