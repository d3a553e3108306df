// The toolkit's operations on arbitrary sizes: images made by cvCreateImageQM
// and records made by hand whose fields lie about the buffer behind them
// (only imageSize is true: it is exactly the block imageData points to), and
// the raw-buffer workers on blocks exactly as long as their arguments say.
// Whatever an operation cannot walk inside those buffers it must refuse.
// (printfQM's log file and write_log_file are left out: they write files.)
#include <memory>

#include "fuzz_input.h"
#include "imgproc/size_rules.h"
#include "qm_imgproc.h"

namespace {

using qmfuzz::Buffer;
using qmfuzz::Input;
using qmfuzz::kMaxBuffer;

using qmfuzz::kCodes;
constexpr int kSlots = 4;
constexpr int kMaxOps = 24;

int read_code(Input& in) {
  const uint8_t pick = in.u8();
  return pick < 240 ? kCodes[pick % 7] : in.i32();
}

// cvCreateImageQM's buffer size for the code, in 64 bits; anything over the
// harness's cap reads as just over it.
int64_t size_rule(int64_t w, int64_t h, int code) {
  if (w * h > kMaxBuffer) return kMaxBuffer + 1;
  return qm::image_size_for_code(w, h, code);
}

// The bytes a raw frame of this code and size holds; -1 when the claims are
// negative (no buffer can be meant), just over the cap when they are huge.
// 4:2:0 and packed 4:2:2 frames have their length whatever the channels.
int64_t frame_length(int w, int h, int ch, int code) {
  if (w < 0 || h < 0) return -1;
  const int64_t px = int64_t(w) * h;
  if (px > kMaxBuffer) return kMaxBuffer + 1;
  switch (code) {
    case QM_CV_YUV2GRAY_420:
      return px * 3 / 2;
    case QM_CV_YUV2GRAY_UYVY:
    case QM_CV_YUV2GRAY_YUY2:
      return px * 2;
    default:
      return ch < 0 ? -1 : px * ch;
  }
}

// a * b as the 32-bit int a caller would pass (wrapped, not undefined).
int product32(int64_t a, int64_t b) { return int32_t(uint32_t(a * b)); }

// rows * step bytes; -1 when that is negative (no buffer can be meant), just
// over the cap when it is huge.
int64_t block_length(int64_t rows, int64_t step) {
  if (rows < 0 || step < 0) return -1;
  if (rows > 0 && step > (kMaxBuffer + 1) / rows) return kMaxBuffer + 1;  // huge: just over
  return rows * step;
}

// Stated lengths beyond the cap are legal but cannot be handed over.
bool affordable(int64_t a, int64_t b = 0) { return a <= kMaxBuffer && b <= kMaxBuffer; }

// A block for a stated length; claims that state none get an empty block,
// so that any byte touched is a fault.
std::unique_ptr<Buffer> block(Input& in, int64_t length) {
  auto b = std::make_unique<Buffer>(length > 0 ? size_t(length) : 0);
  in.fill(b->data(), b->size());
  return b;
}

// One image the operations may be handed: either the library's own, or a
// record made here over a block of exactly imageSize bytes.
struct Slot {
  IplImageQM* img = nullptr;
  bool handMade = false;
  IplImageQM record{};
  std::unique_ptr<Buffer> pixels;

  void clear() {
    if (!handMade) cvFreeImageQM(img);
    img = nullptr;
    handMade = false;
    pixels.reset();
  }
};

void create(Slot& s, Input& in, bool fromBytes) {
  const int w = in.size(0, 80), h = in.size(0, 60), ch = in.size(0, 4);
  const int code = read_code(in);
  const bool valid = w >= 0 && h >= 0 && ch >= 0;
  const int64_t size = valid ? size_rule(w, h, code) : -1;
  if (size > kMaxBuffer) return;  // legal, but too slow to fuzz
  s.clear();
  if (fromBytes) {
    auto src = block(in, size);
    s.img =
        cvCreateImageQMByUChar(size >= 0 ? src->data() : nullptr, w, h, ch, QM_IMAGE_TYPE(code));
  } else {
    s.img = cvCreateImageQM(w, h, ch, QM_IMAGE_TYPE(code));
  }
  if (!valid) QM_FUZZ_CHECK(s.img == nullptr);
  if (!s.img) return;
  QM_FUZZ_CHECK(s.img->width == w && s.img->height == h && s.img->nChannels == ch);
  QM_FUZZ_CHECK(s.img->imageSize == size && s.img->widthStep == int64_t(w) * ch);
  QM_FUZZ_CHECK(s.img->imageData != nullptr || size == 0);
}

// Rows of no bytes fit any buffer, so an operation may rightly walk billions
// of them; keep such records to a few rows so that the runs stay quick.
void keep_walks_short(IplImageQM& r) {
  if (r.widthStep <= 0 && r.height > 1024) r.height = 1024;
}

void hand_make(Slot& s, Input& in) {
  s.clear();
  s.handMade = true;
  IplImageQM& r = s.record;
  r = IplImageQM{};
  r.width = in.size(-1, 80);
  r.height = in.size(-1, 60);
  r.nChannels = in.size(-1, 4);
  const uint8_t stepHow = in.u8();
  // Mostly the true stride, sometimes one that disagrees with the width.
  r.widthStep = stepHow < 160 ? product32(r.width, r.nChannels) : in.size(-1, 320);
  const int size = in.range(0, 8192);
  if (in.u8() < 240) {
    s.pixels = block(in, size);
    r.imageData = s.pixels->data();
    r.imageSize = size;
  } else {
    r.imageData = nullptr;
    r.imageSize = in.size(0, 8192);
  }
  keep_walks_short(r);
  s.img = &r;
}

// Changes the shape fields of an image (never imageSize or imageData, which
// stay true to its buffer): the detector itself lowers heights in place.
void tell_lies(Slot& s, Input& in) {
  if (!s.img) return;
  switch (in.u8() % 4) {
    case 0:
      s.img->width = in.size(-1, 100);
      break;
    case 1:
      s.img->height = in.size(-1, 100);
      break;
    case 2:
      s.img->nChannels = in.size(-1, 5);
      break;
    default:
      s.img->widthStep = in.size(-1, 400);
      break;
  }
  keep_walks_short(*s.img);
}

void raw_workers(Input& in) {
  const int op = in.u8() % 10;
  const int w = in.size(0, 64), h = in.size(0, 48), ch = in.size(0, 5);
  switch (op) {
    case 0:
    case 1: {  // weighted sums: rows of w*ch bytes in, rows of dstStep bytes out
      const int srcStep = (in.u8() & 7) == 7 ? in.i32() : product32(w, ch);
      const int dstStep = (in.u8() & 7) == 7 ? in.i32() : product32(w + int64_t(in.u8() & 3), 1);
      if (!affordable(block_length(h, srcStep), block_length(h, dstStep))) return;
      auto src = block(in, block_length(h, srcStep));
      auto dst = block(in, block_length(h, dstStep));
      if (op == 0)
        cvRgbToGray(src->data(), dst->data(), srcStep, h, ch, dstStep);
      else
        cvBgrToGray(src->data(), dst->data(), srcStep, h, ch, dstStep);
      break;
    }
    case 2: {
      const int srcStep = product32(w, ch);
      if (!affordable(block_length(h, srcStep))) return;
      auto src = block(in, block_length(h, srcStep));
      auto dst = block(in, block_length(h, srcStep));
      cvGrayToGray(src->data(), dst->data(), srcStep, h);
      break;
    }
    case 3:
    case 4: {  // packed 4:2:2: rows of 2*w bytes in
      const int dstStep = (in.u8() & 7) == 7 ? in.i32() : product32(w + int64_t(in.u8() & 3), 1);
      if (!affordable(block_length(h, int64_t(w) * 2), block_length(h, dstStep))) return;
      auto src = block(in, block_length(h, int64_t(w) * 2));
      auto dst = block(in, block_length(h, dstStep));
      if (op == 3)
        cvYuvToGray_UYVY(src->data(), dst->data(), h, w, dstStep);
      else
        cvYuvToGray_YUYV(src->data(), dst->data(), h, w, dstStep);
      break;
    }
    case 5: {
      if (!affordable(block_length(h, w))) return;
      auto src = block(in, block_length(h, w));
      auto dst = block(in, block_length(h, w));
      cvYuvToGray_420(src->data(), dst->data(), w, h);
      break;
    }
    case 6: {  // halving, in place or into a block of the halved length
      if (!affordable(frame_length(w, h, ch, 0))) return;
      auto src = block(in, frame_length(w, h, ch, 0));
      if (in.u8() & 1) {
        cvHalfRGB(src->data(), src->data(), h, w, ch);
      } else {
        const int64_t halved = block_length(int64_t(h / 2) * (w / 2), ch);
        if (!affordable(halved)) return;
        auto dst = block(in, halved);
        cvHalfRGB(src->data(), dst->data(), h, w, ch);
      }
      break;
    }
    case 7: {
      if (!affordable(frame_length(w, h, 1, QM_CV_YUV2GRAY_420))) return;
      auto frame = block(in, frame_length(w, h, 1, QM_CV_YUV2GRAY_420));
      cvHalfYUV420(frame->data(), frame->data(), h, w);
      break;
    }
    case 8: {
      if (!affordable(frame_length(w, h, 2, QM_CV_YUV2GRAY_UYVY))) return;
      auto frame = block(in, frame_length(w, h, 2, QM_CV_YUV2GRAY_UYVY));
      cvHalfYUV422(frame->data(), frame->data(), h, w);
      break;
    }
    default: {
      const int code = read_code(in);
      if (!affordable(frame_length(w, h, ch, code))) return;
      auto frame = block(in, frame_length(w, h, ch, code));
      IplImageQM* grey = cvCreateImageGRAYQMByUChar(frame->data(), w, h, ch, QM_IMAGE_TYPE(code));
      if (grey) {
        QM_FUZZ_CHECK(grey->nChannels == 1 && grey->width == w && grey->height == h);
        QM_FUZZ_CHECK(int64_t(grey->height) * grey->widthStep <= grey->imageSize);
      }
      cvFreeImageQM(grey);
      break;
    }
  }
}

void record_operation(Slot* slots, Input& in) {
  IplImageQM* a = slots[in.u8() % kSlots].img;
  IplImageQM* b = slots[in.u8() % kSlots].img;
  IplImageQM* c = slots[in.u8() % kSlots].img;
  switch (in.u8() % 12) {
    case 0:
      cvCopyImageQM(a, b);
      break;
    case 8:
      cvResizeQM(a, b, in.i32());
      break;
    case 9:
      cvErodeQM(a, b, in.i32(), in.range(-1, 3));
      break;
    case 10:
      // Prints every byte; only small images, to keep the runs quick. The
      // log file (type 1) is left out: it would grow in the working directory.
      if (a && a->height <= 16 && a->widthStep <= 64) printfQM(a, 0);
      break;
    case 11: {
      // Conversions of any float or double, NaN and infinities included.
      float f;
      double d;
      const uint32_t fb = in.u32();
      const uint64_t db = uint64_t(in.i64());
      std::memcpy(&f, &fb, sizeof f);
      std::memcpy(&d, &db, sizeof d);
      saturate_cast_short(f);
      cvFloorQM(d);
      break;
    }
    case 1:
      std::free(cvImageQMToUChar(a, QM_IMAGE_TYPE(read_code(in))));
      break;
    case 2:
      cvCutQM(a, b, in.size(0, 64));
      break;
    case 3:
      cvAbsDiffQM(a, b, c);
      break;
    case 4: {
      const double thresholds[] = {35.0, -0.5, 255.0, 1e300, -1e300, 12.75};
      const double t = thresholds[in.u8() % 6];
      cvThresholdQM(a, b, t, 255.0, in.u8() % 4 == 0 ? in.i32() : QM_CV_THRESH_BINARY);
      break;
    }
    case 5:
      cvtColorQM(a, b, QM_IMAGE_TYPE(read_code(in)));
      break;
    case 6:
      cvRsizeNear(a, b);
      break;
    default: {
      const int w = in.size(0, 64), h = in.size(0, 48);
      if (!affordable(block_length(h, w))) return;
      auto plane = block(in, block_length(h, w));
      cvGrayRsizeNear(plane->data(), w, h, b);
      break;
    }
  }
}

}  // namespace

QM_FUZZ_ENTRY(toolkit) {
  Input in(data, size);
  Slot slots[kSlots];
  for (int op = 0; op < kMaxOps && !in.empty(); ++op) {
    const uint8_t what = in.u8();
    Slot& s = slots[in.u8() % kSlots];
    if (what < 40)
      create(s, in, what & 1);
    else if (what < 70)
      hand_make(s, in);
    else if (what < 90)
      tell_lies(s, in);
    else if (what < 110)
      s.clear();
    else if (what < 160)
      raw_workers(in);
    else
      record_operation(slots, in);
  }
  for (Slot& s : slots) s.clear();
  return 0;
}

#ifndef QM_FUZZ_REPLAY
// The refusals of cvCopyImageQM, cvAbsDiffQM and cvThresholdQM print a line
// each; at thousands of runs a second they would only slow the fuzzer.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (!std::freopen("/dev/null", "w", stdout)) return 0;
  return 0;
}
#endif
