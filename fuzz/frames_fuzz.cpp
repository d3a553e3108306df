// Sequences of camera frames through getMotionResult and
// getMotionResultThreshold, with initialisations and releases in between.
// Each frame buffer is exactly as long as its claims say (getOutImgSize of
// the frame whole), so any read past it is caught; after every call the
// record and the buffer must still be in a state the host can rely on.
#include "fuzz_input.h"
#include "motion_detect_c.h"

namespace {

using qmfuzz::Buffer;
using qmfuzz::Input;

using qmfuzz::kCodes;
constexpr int kMaxOps = 32;
constexpr int64_t kMaxWorkingBytes = 64 * 1024;

bool same_record(const MotionDetection& a, const MotionDetection& b) {
  return a.dstHeight == b.dstHeight && a.min_thr == b.min_thr && a.max_thr == b.max_thr &&
         a.minThrWaitTime == b.minThrWaitTime && a.fps == b.fps &&
         a.number_of_changes == b.number_of_changes && a.state == b.state &&
         a.sever_wait_state == b.sever_wait_state && a.send_state == b.send_state &&
         a.cropRate == b.cropRate && a.serverWaitTime == b.serverWaitTime &&
         a.lastSend == b.lastSend && a.lossFrame == b.lossFrame &&
         a.lossFrameThr == b.lossFrameThr && a.compareTimer == b.compareTimer &&
         a.lastTimer == b.lastTimer && a.lastMdTimer == b.lastMdTimer && a.frame1 == b.frame1;
}

// The caller's buffer length for these claims (the library's rule,
// getOutImgSize whole); -1 when they describe no frame (a size below 1, a
// negative length or one beyond 32 bits). A frame of 0 bytes is possible: no
// channels, with a code whose grey reads nothing.
int64_t claimed_length(int w, int h, int ch, int code) {
  return getOutImgSize(w, h, ch, QM_IMAGE_TYPE(code), 1);
}

// Bytes a frame of this code must hold to be read whole: one channel for
// grey, three for BGR/RGB, two for packed 4:2:2; nothing for a code without
// a layout.
int64_t needed_length(int w, int h, int code) {
  const int64_t px = int64_t(w) * h;
  switch (code) {
    case QM_CV_GRAY2GRAY:
      return px;
    case QM_CV_BGR2GRAY:
    case QM_CV_RGB2GRAY:
      return px * 3;
    case QM_CV_YUV2GRAY_UYVY:
    case QM_CV_YUV2GRAY_YUY2:
      return px * 2;
    default:
      return 0;
  }
}

// Bytes of the grey image the toolkit's conversion would make for these
// claims: the frame's own for grey, 4:2:0 and packed 4:2:2, h * (3*w + w%4)
// for BGR/RGB and for a code without a layout. A frame whose grey image
// would pass 32 bits is refused whole, even when the buffer is small.
int64_t grey_image_bytes(int w, int h, int code) {
  const int64_t px = int64_t(w) * h;
  switch (code) {
    case QM_CV_GRAY2GRAY:
      return px;
    case QM_CV_YUV2GRAY_420:
      return px * 3 / 2;
    case QM_CV_YUV2GRAY_UYVY:
    case QM_CV_YUV2GRAY_YUY2:
      return px * 2;
    default:
      return px * 3 + int64_t(w % 4) * h;
  }
}

bool has_layout(int code) {
  for (int c : kCodes)
    if (c == code && c != 42) return true;
  return false;
}

struct Frame {
  int w, h, ch, code;
  int64_t now;
  bool explicitThresholds;
  int ocr, finger, minThr, maxThr;
  int fill;  // 0..255: every byte that value; -1: bytes from the input
};

Frame read_frame(Input& in, int64_t& clock) {
  Frame f;
  f.w = in.size(1, 96);
  f.h = in.size(1, 72);
  f.ch = in.size(1, 4);
  const uint8_t pick = in.u8();
  f.code = pick < 224 ? kCodes[pick % 7] : in.i32();
  const uint8_t step = in.u8();
  // Forward, often by more than the intervals; sometimes back, or anywhere.
  // In unsigned arithmetic, so that a clock near either end wraps, not overflows.
  if (step < 200)
    clock = int64_t(uint64_t(clock) + step * 4u);
  else if (step < 240)
    clock = int64_t(uint64_t(clock) - (step - 199u));
  else
    clock = in.i64();
  f.now = clock;
  const uint8_t mode = in.u8();
  f.explicitThresholds = mode & 1;
  f.ocr = (mode & 2) ? in.size(1, 2) : 0;
  f.finger = (mode & 4) ? 1 : 0;
  f.minThr = f.explicitThresholds ? in.size(-5, 400) : 0;
  f.maxThr = f.explicitThresholds ? in.size(-5, 400) : 0;
  f.fill = (mode & 8) ? -1 : in.u8();
  return f;
}

// Width of the working image the frame makes: dstHeight rows, its aspect.
int64_t working_width(const MotionDetection& md, const Frame& f) {
  return int64_t(md.dstHeight) * f.w / f.h;
}

// Bytes of that working image, or -1 beyond 32 bits (then it is refused).
int64_t working_bytes(const MotionDetection& md, const Frame& f) {
  const int64_t w = working_width(md, f);
  if (w < 0 || w > INT32_MAX || md.dstHeight < 0) return -1;
  const int64_t bytes = w * md.dstHeight;
  return bytes <= INT32_MAX ? bytes : -1;
}

// Working images this large are legal but slow; such frames are skipped.
bool too_costly(const MotionDetection& md, const Frame& f) {
  if (md.dstHeight < 1 || f.w < 1 || f.h < 1) return false;
  return working_bytes(md, f) > kMaxWorkingBytes;
}

// now - since >= wait in exact arithmetic: when the difference does not
// fit 64 bits it is beyond any wait.
bool waited(int64_t now, int64_t since, int64_t wait) {
  int64_t d;
  if (__builtin_sub_overflow(now, since, &d)) return now > since;
  return d >= wait;
}

void check_reference(const MotionDetection& md, const Frame& f) {
  const IplImageQM* ref = md.frame1;
  QM_FUZZ_CHECK(ref && ref->imageData);
  QM_FUZZ_CHECK(ref->nChannels == 1 && ref->widthStep == ref->width);
  QM_FUZZ_CHECK(int64_t(ref->height) * ref->widthStep <= ref->imageSize);
  // The working image: dstHeight rows, the frame's aspect, then the crop.
  QM_FUZZ_CHECK(ref->width == working_width(md, f));
  QM_FUZZ_CHECK(ref->height >= 0 && ref->height <= md.dstHeight);
  if (md.cropRate >= 0 && md.cropRate <= 100)
    QM_FUZZ_CHECK(ref->height == md.dstHeight - int64_t(md.dstHeight) * md.cropRate / 100);
  // A frame of one value samples to one grey value: that value for every
  // code with a layout (equal R, G and B keep it), 0 for the others.
  if (f.fill >= 0) {
    const unsigned char grey = has_layout(f.code) ? f.fill : 0;
    for (int64_t i = 0; i < int64_t(ref->height) * ref->width; ++i)
      QM_FUZZ_CHECK(ref->imageData[i] == grey);
  }
}

void run_frame(MotionDetection& md, Input& in, int64_t& clock) {
  const Frame f = read_frame(in, clock);
  if (too_costly(md, f)) return;
  const int64_t claimed = claimed_length(f.w, f.h, f.ch, f.code);
  if (claimed > qmfuzz::kMaxBuffer) return;
  const bool readable = claimed >= 0 && claimed >= needed_length(f.w, f.h, f.code) &&
                        grey_image_bytes(f.w, f.h, f.code) <= INT32_MAX;

  // Claims that describe no frame get an empty buffer: any byte read is a fault.
  Buffer frame(claimed > 0 ? size_t(claimed) : 0);
  if (f.fill >= 0)
    std::memset(frame.data(), f.fill, frame.size());
  else
    in.fill(frame.data(), frame.size());
  std::vector<unsigned char> original(frame.data(), frame.data() + frame.size());

  const MotionDetection before = md;
  unsigned char* out =
      f.explicitThresholds
          ? getMotionResultThreshold(&md, frame.data(), f.w, f.h, f.ch, QM_IMAGE_TYPE(f.code),
                                     f.now, f.minThr, f.maxThr, f.ocr)
          : getMotionResult(&md, frame.data(), f.w, f.h, f.ch, QM_IMAGE_TYPE(f.code), f.now, f.ocr,
                            f.finger);

  QM_FUZZ_CHECK(out == nullptr || out == frame.data());
  QM_FUZZ_CHECK(md.state >= 0);
  // A frame that passes the compare gate and can be read whole may be
  // compared; one with a working image of 1 to 2^31-1 pixels must be. A frame
  // that is not compared changes nothing at all.
  const bool mayCompare = waited(f.now, before.lastTimer, before.compareTimer) && readable;
  const bool mustCompare =
      mayCompare && md.dstHeight >= 1 && working_width(md, f) >= 1 && working_bytes(md, f) >= 1;
  const bool changed = md.frame1 != before.frame1 || !same_record(md, before);
  if (changed) QM_FUZZ_CHECK(mayCompare);
  if (!changed) QM_FUZZ_CHECK(out == nullptr);
  if (mustCompare) {
    QM_FUZZ_CHECK(md.lastTimer == f.now);
    if (f.explicitThresholds) QM_FUZZ_CHECK(md.min_thr == f.minThr && md.max_thr == f.maxThr);
    check_reference(md, f);
  }
  if (out) {
    QM_FUZZ_CHECK(md.lastSend == 1 && md.lastMdTimer == f.now);
    QM_FUZZ_CHECK(md.state >= md.send_state);
  }
  // The frame is written only when it comes back halved.
  if ((!out || f.ocr) && frame.size())
    QM_FUZZ_CHECK(std::memcmp(original.data(), frame.data(), frame.size()) == 0);
}

void release(MotionDetection& md) {
  cvFreeImageQM(md.frame1);
  md.frame1 = nullptr;
}

// As the host does: release the reference first, then initialise.
void reinitialise(MotionDetection& md, Input& in, int64_t clock) {
  release(md);
  const int minThr = in.size(-5, 400), maxThr = in.size(-5, 400);
  const int minWait = in.i32();
  const int dstHeight = in.size(-2, 120);
  const int cropRate = in.size(-10, 110);
  const int serverWait = in.size(-10, 2000);
  const int timer = in.size(-10, 300);
  initMotionDetection(&md, minThr, maxThr, minWait, dstHeight, cropRate, serverWait, timer, clock);
  QM_FUZZ_CHECK(md.frame1 == nullptr && md.state == 0 && md.dstHeight == dstHeight);
}

}  // namespace

QM_FUZZ_ENTRY(frames) {
  Input in(data, size);
  MotionDetection md = QM_MOTION_STATIC_DEFAULTS;
  int64_t clock = in.u8() * 16;
  for (int op = 0; op < kMaxOps && !in.empty(); ++op) {
    const uint8_t what = in.u8();
    if (what < 216) {
      run_frame(md, in, clock);
    } else if (what < 240) {
      reinitialise(md, in, clock);
    } else if (what < 248) {
      release(md);
    } else {
      // The bridge's release: the reference goes and the machine restarts.
      release(md);
      md.lossFrameThr = 1;
      md.lastSend = 0;
      md.state = 0;
      md.number_of_changes = 0;
    }
  }
  release(md);
  return 0;
}
