// Sequences of camera frames, YUV_420_888 planes or strided packed rows of any
// claims, through getMotionResultFrame and getMotionResultFrameThreshold.
// Every plane is a heap block exactly as long as its claimed length, so any
// read past it is caught. A refused call must change nothing; an accepted one
// must do exactly what the packed entry points do with the same picture
// packed (NV21 for YUV_420_888, the rows without their padding), which a
// second record, fed the packed frames, tells call by call.
#include <algorithm>
#include <memory>

#include "fuzz_input.h"
#include "imgproc/size_rules.h"
#include "motion_detect_c.h"

namespace {

using qmfuzz::Buffer;
using qmfuzz::Input;

constexpr int kMaxOps = 24;
constexpr int kFormats[] = {QM_FRAME_YUV_420_888, QM_CV_GRAY2GRAY,    QM_CV_BGR2GRAY,
                            QM_CV_RGB2GRAY,       QM_CV_YUV2GRAY_420, QM_CV_YUV2GRAY_UYVY,
                            QM_CV_YUV2GRAY_YUY2};

// A stride near a row's bytes: mostly exact or a little padding, sometimes
// short of the row, sometimes anything.
int read_stride(Input& in, int64_t rowBytes) {
  const uint8_t how = in.u8();
  if (how < 160) return int(rowBytes + how % 9);
  if (how < 200) return int(rowBytes - 1 - how % 3);
  return in.i32();
}

// A length near what rows of that stride reach: mostly exact, sometimes a
// byte or two short or over, sometimes a whole last row.
int64_t read_length(Input& in, int64_t rows, int64_t stride, int64_t rowBytes) {
  const int64_t extent = rows >= 1 ? stride * (rows - 1) + rowBytes : 0;
  const uint8_t how = in.u8();
  if (how < 150) return extent;
  if (how < 200) return extent - 1 - how % 2;
  if (how < 230) return extent + how % 3;
  return rows * stride;
}

// Claims the fuzzer can make of one camera frame, and the blocks behind them.
struct CameraCall {
  CameraFrameQM frame{};
  std::unique_ptr<Buffer> blocks[3];
  int ocr = 0, finger = 0, minThr = 0, maxThr = 0;
  bool explicitThresholds = false;
  int64_t now = 0;
  size_t capacity = 0;
};

// A block of n bytes (0 when n makes no sense or is too much to fuzz with).
std::unique_ptr<Buffer> make_block(Input& in, int64_t n) {
  if (n < 0 || n > qmfuzz::kMaxBuffer) n = 0;
  auto b = std::make_unique<Buffer>(size_t(n));
  in.fill(b->data(), b->size());
  return b;
}

bool read_call(Input& in, int64_t& clock, CameraCall& c) {
  const uint8_t pick = in.u8();
  c.frame.format = pick < 240 ? kFormats[pick % 7] : in.i32();
  const bool planar = c.frame.format == QM_FRAME_YUV_420_888;
  c.frame.width = in.size(1, 80);
  c.frame.height = in.size(1, 60);
  if (in.u8() < 200 && (planar || c.frame.format == QM_CV_YUV2GRAY_420)) {
    c.frame.width &= ~1;  // mostly even, as camera frames are
    c.frame.height &= ~1;
  }
  const int64_t w = c.frame.width, h = c.frame.height;
  if (w < 1 || h < 1 || w > 4096 || h > 4096) return false;
  const int pixelBytes = planar ? 1 : qm::packed_pixel_bytes(c.frame.format);
  const int64_t rows0 = c.frame.format == QM_CV_YUV2GRAY_420 ? h + h / 2 : h;
  CameraPlaneQM& p0 = c.frame.planes[0];
  p0.rowStride = read_stride(in, w * pixelBytes);
  const int64_t length0 = read_length(in, rows0, p0.rowStride, w * pixelBytes);
  c.blocks[0] = make_block(in, length0);
  p0.data = in.u8() < 250 ? c.blocks[0]->data() : nullptr;
  p0.length = c.blocks[0]->size();
  if (planar) {
    const uint8_t layout = in.u8();
    const int ps = layout < 100 ? 2 : layout < 240 ? 1 : int(layout % 5);
    const int64_t rowBytes = ps >= 1 ? ps * (w / 2 - 1) + 1 : w / 2;
    const int stride = read_stride(in, ps == 2 ? w : w / 2);
    const int64_t length = read_length(in, h / 2, stride, rowBytes);
    if (ps == 2) {
      // One interleaved block; either plane may come first.
      c.blocks[1] = make_block(in, length + 1);
      const bool uFirst = layout & 1;
      unsigned char* base = c.blocks[1]->data();
      const size_t view = c.blocks[1]->size() > 0 ? c.blocks[1]->size() - 1 : 0;
      c.frame.planes[1] = {base + (uFirst ? 0 : 1), view, stride, ps};
      c.frame.planes[2] = {base + (uFirst ? 1 : 0), view, stride, ps};
    } else {
      c.blocks[1] = make_block(in, length);
      c.blocks[2] = make_block(in, length);
      c.frame.planes[1] = {c.blocks[1]->data(), c.blocks[1]->size(), stride, ps};
      c.frame.planes[2] = {c.blocks[2]->data(), c.blocks[2]->size(), stride, ps};
    }
  }
  const uint8_t step = in.u8();
  clock = int64_t(uint64_t(clock) + (step < 240 ? step * 4u : uint64_t(in.i64())));
  c.now = clock;
  const uint8_t mode = in.u8();
  c.explicitThresholds = mode & 1;
  c.ocr = (mode & 2) ? 1 : 0;
  c.finger = (mode & 4) ? 1 : 0;
  c.minThr = c.explicitThresholds ? in.size(-5, 200) : 0;
  c.maxThr = c.explicitThresholds ? in.size(-5, 200) : 0;
  const int need = getFrameOutSize(&c.frame, c.ocr);
  const uint8_t cap = in.u8();
  c.capacity = need < 0 ? cap : cap < 200 ? size_t(need) : size_t(std::max(0, need - 1));
  return true;
}

// The picture of an accepted camera frame, packed as the packed entry points
// take it.
std::vector<unsigned char> packed_picture(const CameraFrameQM& f) {
  const int64_t w = f.width, h = f.height;
  const CameraPlaneQM& p = f.planes[0];
  std::vector<unsigned char> out;
  if (f.format != QM_FRAME_YUV_420_888) {
    const int64_t rowBytes = w * qm::packed_pixel_bytes(f.format);
    const int64_t rows = f.format == QM_CV_YUV2GRAY_420 ? h + h / 2 : h;
    for (int64_t y = 0; y < rows; ++y)
      out.insert(out.end(), p.data + y * p.rowStride, p.data + y * p.rowStride + rowBytes);
    return out;
  }
  for (int64_t y = 0; y < h; ++y)
    out.insert(out.end(), p.data + y * p.rowStride, p.data + y * p.rowStride + w);
  const CameraPlaneQM &u = f.planes[1], &v = f.planes[2];
  for (int64_t y = 0; y < h / 2; ++y)
    for (int64_t k = 0; k < w / 2; ++k) {
      out.push_back(v.data[y * v.rowStride + k * v.pixelStride]);
      out.push_back(u.data[y * u.rowStride + k * u.pixelStride]);
    }
  return out;
}

bool same_state(const MotionDetection& a, const MotionDetection& b) {
  if (a.dstHeight != b.dstHeight || a.min_thr != b.min_thr || a.max_thr != b.max_thr ||
      a.number_of_changes != b.number_of_changes || a.state != b.state ||
      a.cropRate != b.cropRate || a.lastSend != b.lastSend || a.lastTimer != b.lastTimer ||
      a.lastMdTimer != b.lastMdTimer || (a.frame1 == nullptr) != (b.frame1 == nullptr))
    return false;
  if (!a.frame1) return true;
  return a.frame1->width == b.frame1->width && a.frame1->height == b.frame1->height &&
         a.frame1->imageSize == b.frame1->imageSize &&
         std::memcmp(a.frame1->imageData, b.frame1->imageData, size_t(a.frame1->imageSize)) == 0;
}

// Working images this large are legal but slow; such frames are skipped.
bool too_costly(const MotionDetection& md, const CameraFrameQM& f) {
  if (md.dstHeight < 1) return false;
  const int64_t workWidth = int64_t(md.dstHeight) * f.width / f.height;  // width <= 4096
  return workWidth > 65536 || workWidth * md.dstHeight > 65536;
}

void run_call(MotionDetection& camera, MotionDetection& packed, Input& in, int64_t& clock) {
  CameraCall c;
  if (!read_call(in, clock, c) || too_costly(camera, c.frame)) return;
  Buffer out(c.capacity);
  std::memset(out.data(), 0x5A, out.size());
  const MotionDetection before = camera;
  const int r =
      c.explicitThresholds
          ? getMotionResultFrameThreshold(&camera, &c.frame, c.now, c.minThr, c.maxThr, c.ocr,
                                          out.data(), out.size())
          : getMotionResultFrame(&camera, &c.frame, c.now, c.ocr, c.finger, out.data(), out.size());
  if (r < 0) {
    QM_FUZZ_CHECK(getFrameErrorText(r)[0] != '\0');
    QM_FUZZ_CHECK(same_state(camera, before) && camera.frame1 == before.frame1);
    for (size_t i = 0; i < out.size(); ++i) QM_FUZZ_CHECK(out.data()[i] == 0x5A);
    return;
  }
  QM_FUZZ_CHECK(r <= getFrameOutSize(&c.frame, c.ocr) && size_t(r) <= out.size());

  // The same picture, packed, through the packed entry points.
  std::vector<unsigned char> picture = packed_picture(c.frame);
  const bool planar = c.frame.format == QM_FRAME_YUV_420_888;
  const int code = planar ? int(QM_CV_YUV2GRAY_420) : c.frame.format;
  const int channels = planar ? 1 : qm::packed_pixel_bytes(code);
  unsigned char* sent =
      c.explicitThresholds ? getMotionResultThreshold(&packed, picture.data(), c.frame.width,
                                                      c.frame.height, channels, QM_IMAGE_TYPE(code),
                                                      c.now, c.minThr, c.maxThr, c.ocr)
                           : getMotionResult(&packed, picture.data(), c.frame.width, c.frame.height,
                                             channels, QM_IMAGE_TYPE(code), c.now, c.ocr, c.finger);
  QM_FUZZ_CHECK(same_state(camera, packed));
  // A send writes exactly the frame to send; one that halves to nothing, none.
  if (r > 0) QM_FUZZ_CHECK(sent != nullptr);
  if (sent) {
    QM_FUZZ_CHECK(r == getFrameOutSize(&c.frame, c.ocr));
    QM_FUZZ_CHECK(std::memcmp(sent, out.data(), size_t(r)) == 0);
  }
}

void release(MotionDetection& md) {
  cvFreeImageQM(md.frame1);
  md.frame1 = nullptr;
}

void reinitialise(MotionDetection& camera, MotionDetection& packed, Input& in, int64_t clock) {
  release(camera);
  release(packed);
  const int minThr = in.size(-5, 200), maxThr = in.size(-5, 200);
  const int dstHeight = in.size(-2, 60);
  const int cropRate = in.size(-10, 110);
  const int serverWait = in.size(-10, 2000);
  const int timer = in.size(-10, 300);
  initMotionDetection(&camera, minThr, maxThr, 100, dstHeight, cropRate, serverWait, timer, clock);
  initMotionDetection(&packed, minThr, maxThr, 100, dstHeight, cropRate, serverWait, timer, clock);
}

}  // namespace

QM_FUZZ_ENTRY(camera_frames) {
  Input in(data, size);
  MotionDetection camera = QM_MOTION_STATIC_DEFAULTS, packed = camera;
  int64_t clock = in.u8() * 16;
  for (int op = 0; op < kMaxOps && !in.empty(); ++op) {
    const uint8_t what = in.u8();
    if (what < 224) {
      run_call(camera, packed, in, clock);
    } else if (what < 248) {
      reinitialise(camera, packed, in, clock);
    } else {
      release(camera);
      release(packed);
    }
  }
  release(camera);
  release(packed);
  return 0;
}
