// The camera-frame entry points against the packed ones: a YUV_420_888 frame
// works exactly as its NV21 packing, a strided packed frame exactly as the
// same frame without its padding. Same sends, same record after every call,
// same bytes to send; and every refusal changes nothing.
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "camera_frames.h"
#include "test_util.h"

using namespace qmtest;

namespace {

// A page texture whose left half inverts when moved, and chroma that differs
// at every position and between the two planes, so that a swap, a lost
// stride or a wrong pair shows.
unsigned char luma_at(int x, int y, bool moved, int w) {
  const unsigned char v = static_cast<unsigned char>(60 + ((x / 4 + y / 4) % 2) * 100);
  return moved && x < w / 2 ? static_cast<unsigned char>(255 - v) : v;
}
unsigned char chroma_at(int k, int r, int plane) {
  return static_cast<unsigned char>(plane == 0 ? 16 + (k * 7 + r * 3) % 200
                                               : 30 + (k * 5 + r * 11) % 190);
}

// A packed frame of the code: the picture's luma in every luma byte, chroma
// from chroma_at, colour channels told apart.
std::vector<unsigned char> packed_picture(int code, int w, int h, bool moved) {
  std::vector<unsigned char> f(size_t(packed_row_bytes(code, w)) * packed_rows(code, h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const unsigned char v = luma_at(x, y, moved, w);
      const size_t p = size_t(y) * w + x;
      switch (code) {
        case QM_CV_GRAY2GRAY:
        case QM_CV_YUV2GRAY_420:
          f[p] = v;
          break;
        case QM_CV_BGR2GRAY:
        case QM_CV_RGB2GRAY:
          f[3 * p] = static_cast<unsigned char>(v / 2 + x);
          f[3 * p + 1] = v;
          f[3 * p + 2] = static_cast<unsigned char>(v / 3 + y);
          break;
        case QM_CV_YUV2GRAY_UYVY:
          f[2 * p] = chroma_at(x, y, x % 2);
          f[2 * p + 1] = v;
          break;
        case QM_CV_YUV2GRAY_YUY2:
          f[2 * p] = v;
          f[2 * p + 1] = chroma_at(x, y, x % 2);
          break;
      }
    }
  if (code == QM_CV_YUV2GRAY_420)  // NV21: V,U pairs
    for (int r = 0; r < h / 2; ++r)
      for (int k = 0; k < w / 2; ++k) {
        f[size_t(w) * h + size_t(r) * w + 2 * k] = chroma_at(k, r, 0);
        f[size_t(w) * h + size_t(r) * w + 2 * k + 1] = chroma_at(k, r, 1);
      }
  return f;
}

// Every field of a record, frame1 by its shape and bytes.
std::vector<int64_t> record_of(const MotionDetection& md) {
  std::vector<int64_t> v = {
      md.dstHeight,         md.min_thr,     md.max_thr,          md.minThrWaitTime, md.fps,
      md.number_of_changes, md.state,       md.sever_wait_state, md.send_state,     md.cropRate,
      md.serverWaitTime,    md.lastSend,    md.lossFrame,        md.lossFrameThr,   md.compareTimer,
      md.lastTimer,         md.lastMdTimer, md.frame1 != nullptr};
  if (const IplImageQM* f = md.frame1) {
    for (int64_t x :
         {f->nSize, f->nChannels, f->depth, f->width, f->height, f->imageSize, f->widthStep})
      v.push_back(x);
    v.insert(v.end(), f->imageData, f->imageData + f->imageSize);
  }
  return v;
}

// Two records fed the same scene, one through each entry point.
struct Pair {
  MotionDetection packed = init_record(40, 200, 12, 33, 500, 100, 0);
  MotionDetection camera = packed;
  ~Pair() {
    cvFreeImageQM(packed.frame1);
    cvFreeImageQM(camera.frame1);
  }
};

// The scene: t = 200, 300, ...; the page rests, moves for six frames, rests
// for six, ... so that it settles and is sent several times.
constexpr int kFrames = 40;
bool moved_at(int i) { return (i / 6) % 2 == 1; }
int64_t time_at(int i) { return 200 + 100 * int64_t(i); }

// Feeds the scene to both records: the packed frame to getMotionResult (or
// ...Threshold), the camera frame made from it to getMotionResultFrame (or
// ...Threshold), and checks each call's result, record and bytes to send.
void replay_scene(const Format& format, int w, int h, int ocr, bool thresholds,
                  const std::function<CameraFrameQM(const std::vector<unsigned char>&)>& camera) {
  Pair p;
  int sends = 0;
  const int code = format.code, channels = format.channels;
  for (int i = 0; i < kFrames; ++i) {
    SCOPED_TRACE(testing::Message() << "frame " << i);
    std::vector<unsigned char> packed = packed_picture(code, w, h, moved_at(i));
    const CameraFrameQM frame = camera(packed);
    const int outBytes = getFrameOutSize(&frame, ocr);
    ASSERT_GE(outBytes, 0) << getFrameErrorText(outBytes);
    std::vector<unsigned char> out(outBytes + 8, 0x5A);
    const int64_t t = time_at(i);
    unsigned char* sent;
    int n;
    if (thresholds) {
      sent = getMotionResultThreshold(&p.packed, packed.data(), w, h, channels, QM_IMAGE_TYPE(code),
                                      t, 10, 50, ocr);
      n = getMotionResultFrameThreshold(&p.camera, &frame, t, 10, 50, ocr, out.data(), outBytes);
    } else {
      sent =
          getMotionResult(&p.packed, packed.data(), w, h, channels, QM_IMAGE_TYPE(code), t, ocr, 0);
      n = getMotionResultFrame(&p.camera, &frame, t, ocr, 0, out.data(), outBytes);
    }
    EXPECT_EQ(record_of(p.camera), record_of(p.packed));
    EXPECT_EQ(out[outBytes], 0x5A);  // nothing past what a send writes
    if (!sent) {
      EXPECT_EQ(n, 0);
      EXPECT_EQ(out, std::vector<unsigned char>(outBytes + 8, 0x5A));
      continue;
    }
    ++sends;
    ASSERT_EQ(n, outBytes);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + n, sent)) << "the bytes to send differ";
  }
  EXPECT_GE(sends, 2) << "the scene should be sent more than once";
}

constexpr Format kNv21 = kFormats[3];

struct LayoutCase {
  PlaneLayout layout;
  int w, h;
};

class PlaneLayouts : public testing::TestWithParam<LayoutCase> {};

TEST_P(PlaneLayouts, WorkExactlyAsTheirNv21Packing) {
  const LayoutCase& c = GetParam();
  std::vector<std::unique_ptr<PlanarFrame>> keep;
  for (int ocr : {0, 1})
    for (bool thresholds : {false, true}) {
      SCOPED_TRACE(testing::Message() << "ocr " << ocr << " thresholds " << thresholds);
      replay_scene(kNv21, c.w, c.h, ocr, thresholds, [&](const std::vector<unsigned char>& nv21) {
        keep.push_back(std::make_unique<PlanarFrame>(nv21, c.w, c.h, c.layout));
        return keep.back()->frame();
      });
    }
}

std::vector<LayoutCase> layout_cases() {
  std::vector<LayoutCase> v;
  for (const PlaneLayout& l : kPlaneLayouts)
    for (auto [w, h] : {std::pair{64, 48}, std::pair{66, 46}}) v.push_back({l, w, h});
  return v;
}

INSTANTIATE_TEST_SUITE_P(Devices, PlaneLayouts, testing::ValuesIn(layout_cases()),
                         [](const auto& info) {
                           return std::string(info.param.layout.name) + "_" +
                                  std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
                         });

struct StrideCase {
  Format format;
  int w, h, pad;
};

class StridedPacked : public testing::TestWithParam<StrideCase> {};

TEST_P(StridedPacked, WorkExactlyAsTheFrameWithoutPadding) {
  const StrideCase& c = GetParam();
  std::vector<std::unique_ptr<StridedFrame>> keep;
  for (int ocr : {0, 1})
    for (bool thresholds : {false, true}) {
      SCOPED_TRACE(testing::Message() << "ocr " << ocr << " thresholds " << thresholds);
      replay_scene(
          c.format, c.w, c.h, ocr, thresholds, [&](const std::vector<unsigned char>& packed) {
            keep.push_back(std::make_unique<StridedFrame>(packed, c.w, c.h, c.format.code, c.pad));
            return keep.back()->frame();
          });
    }
}

std::vector<StrideCase> stride_cases() {
  std::vector<StrideCase> v;
  for (const Format& f : kFormats)
    for (int pad : {0, 1, 64}) {
      v.push_back({f, 64, 48, pad});
      // Odd sizes, where a 4:2:2 halving reaches into the next row (width
      // 4k + 1); 4:2:0 frames are even.
      if (f.code == QM_CV_YUV2GRAY_420)
        v.push_back({f, 66, 46, pad});
      else
        v.push_back({f, 65, 47, pad});
    }
  return v;
}

INSTANTIATE_TEST_SUITE_P(AllFormats, StridedPacked, testing::ValuesIn(stride_cases()),
                         [](const auto& info) {
                           return std::string(info.param.format.name) + "_" +
                                  std::to_string(info.param.w) + "x" +
                                  std::to_string(info.param.h) + "_pad" +
                                  std::to_string(info.param.pad);
                         });

// Refusals, on a record that would send the next frame: nothing may change,
// not the record and not the output buffer.
class Refusals : public testing::Test {
 protected:
  static constexpr int kW = 64, kH = 48;
  void SetUp() override {
    md_ = init_record(40, 200, 12, 33, 0, 0, 0);
    std::vector<unsigned char> still = packed_picture(QM_CV_YUV2GRAY_NV21, kW, kH, false);
    getMotionResult(&md_, still.data(), kW, kH, 1, QM_CV_YUV2GRAY_NV21, 0, 0, 0);
    md_.state = 5;  // settled: a frame that is read will be sent
    planar_ = std::make_unique<PlanarFrame>(still, kW, kH, kPlaneLayouts[0]);
    strided_ = std::make_unique<StridedFrame>(still, kW, kH, QM_CV_YUV2GRAY_NV21, 3);
  }
  void TearDown() override { cvFreeImageQM(md_.frame1); }

  // The call's result; the record and the output buffer must be untouched.
  int refused(const CameraFrameQM* frame, size_t capacity, bool noOut = false) {
    const std::vector<int64_t> before = record_of(md_);
    std::vector<unsigned char> out(kW * kH * 2, 0x5A);
    const int r =
        getMotionResultFrame(&md_, frame, 10, 0, 0, noOut ? nullptr : out.data(), capacity);
    EXPECT_EQ(record_of(md_), before);
    EXPECT_EQ(out, std::vector<unsigned char>(kW * kH * 2, 0x5A));
    return r;
  }

  MotionDetection md_;
  std::unique_ptr<PlanarFrame> planar_;
  std::unique_ptr<StridedFrame> strided_;
};

TEST_F(Refusals, EachBadFieldIsNamedAndChangesNothing) {
  using Change = std::function<void(CameraFrameQM&)>;
  struct Case {
    const char* what;
    bool planar;
    Change change;
    int code;
  };
  const Case cases[] = {
      {"format without a layout", true, [](CameraFrameQM& f) { f.format = 36; }, QM_FRAME_E_FORMAT},
      {"width 0", true, [](CameraFrameQM& f) { f.width = 0; }, QM_FRAME_E_WIDTH},
      {"odd width", true, [](CameraFrameQM& f) { f.width = 63; }, QM_FRAME_E_WIDTH},
      {"negative height", true, [](CameraFrameQM& f) { f.height = -48; }, QM_FRAME_E_HEIGHT},
      {"odd height", true, [](CameraFrameQM& f) { f.height = 47; }, QM_FRAME_E_HEIGHT},
      {"odd 4:2:0 in one buffer", false, [](CameraFrameQM& f) { f.width = 63; }, QM_FRAME_E_WIDTH},
      {"no Y plane", true, [](CameraFrameQM& f) { f.planes[0].data = nullptr; }, QM_FRAME_E_Y_DATA},
      {"Y row stride below the width", true,
       [](CameraFrameQM& f) { f.planes[0].rowStride = kW - 1; }, QM_FRAME_E_Y_ROW_STRIDE},
      {"Y one byte short", true, [](CameraFrameQM& f) { f.planes[0].length -= 1; },
       QM_FRAME_E_Y_LENGTH},
      {"no U plane", true, [](CameraFrameQM& f) { f.planes[1].data = nullptr; }, QM_FRAME_E_U_DATA},
      {"U pixel stride 0", true, [](CameraFrameQM& f) { f.planes[1].pixelStride = 0; },
       QM_FRAME_E_U_PIXEL_STRIDE},
      {"U pixel stride 3", true, [](CameraFrameQM& f) { f.planes[1].pixelStride = 3; },
       QM_FRAME_E_U_PIXEL_STRIDE},
      {"U row stride below a chroma row", true,
       [](CameraFrameQM& f) { f.planes[1].rowStride = kW - 2; }, QM_FRAME_E_U_ROW_STRIDE},
      {"U one byte short", true, [](CameraFrameQM& f) { f.planes[1].length -= 1; },
       QM_FRAME_E_U_LENGTH},
      {"U a whole row short", true,
       [](CameraFrameQM& f) { f.planes[1].length = size_t(kW) * (kH / 2 - 1); },
       QM_FRAME_E_U_LENGTH},
      {"no V plane", true, [](CameraFrameQM& f) { f.planes[2].data = nullptr; }, QM_FRAME_E_V_DATA},
      {"V row stride negative", true, [](CameraFrameQM& f) { f.planes[2].rowStride = -kW; },
       QM_FRAME_E_V_ROW_STRIDE},
      {"V pixel stride 4", true, [](CameraFrameQM& f) { f.planes[2].pixelStride = 4; },
       QM_FRAME_E_V_PIXEL_STRIDE},
      {"V one byte short", true, [](CameraFrameQM& f) { f.planes[2].length -= 1; },
       QM_FRAME_E_V_LENGTH},
      {"pixels beyond 32 bits", true, [](CameraFrameQM& f) { f.width = f.height = 65536; },
       QM_FRAME_E_TOO_LARGE},
      {"a plane beyond 32 bits", true, [](CameraFrameQM& f) { f.planes[0].rowStride = 1 << 30; },
       QM_FRAME_E_TOO_LARGE},
      {"packed row stride below its row", false,
       [](CameraFrameQM& f) { f.planes[0].rowStride = kW - 1; }, QM_FRAME_E_Y_ROW_STRIDE},
      {"packed one byte short", false, [](CameraFrameQM& f) { f.planes[0].length -= 1; },
       QM_FRAME_E_Y_LENGTH},
      {"packed bgr in a grey-sized buffer", false,
       [](CameraFrameQM& f) { f.format = QM_CV_BGR2GRAY; }, QM_FRAME_E_Y_ROW_STRIDE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CameraFrameQM f = c.planar ? planar_->frame() : strided_->frame();
    c.change(f);
    EXPECT_EQ(getFrameOutSize(&f, 0), c.code);
    EXPECT_EQ(refused(&f, kW * kH * 2), c.code);
    EXPECT_STRNE(getFrameErrorText(c.code), "");
  }
}

TEST_F(Refusals, OutputTooSmallAbsentRecordOrFrame) {
  const CameraFrameQM& f = planar_->frame();
  const int halved = getFrameOutSize(&f, 0);
  EXPECT_EQ(halved, 32 * 24 + 12 * 32);  // luma, then 12 chroma rows of 16 pairs
  EXPECT_EQ(getFrameOutSize(&f, 1), kW * kH * 3 / 2);
  EXPECT_EQ(refused(&f, halved - 1), QM_FRAME_E_OUT);
  EXPECT_EQ(refused(&f, halved, /*noOut=*/true), QM_FRAME_E_OUT);
  EXPECT_EQ(refused(nullptr, halved), QM_FRAME_E_RECORD);
  std::vector<unsigned char> out(halved);
  EXPECT_EQ(getMotionResultFrame(nullptr, &f, 10, 0, 0, out.data(), out.size()), QM_FRAME_E_RECORD);
  EXPECT_EQ(getMotionResultFrameThreshold(&md_, &f, 10, 30, 100, 1, out.data(), out.size()),
            QM_FRAME_E_OUT);  // text-reading mode sends the whole frame
  // After all of that, the same record sends the frame.
  EXPECT_EQ(getMotionResultFrame(&md_, &f, 10, 0, 0, out.data(), out.size()), halved);
  EXPECT_EQ(md_.lastSend, 1);
}

TEST(FrameErrorText, EveryCodeHasItsOwnLine) {
  std::vector<std::string> seen;
  for (int code = QM_FRAME_E_NO_MEMORY; code <= QM_FRAME_E_RECORD; ++code) {
    const std::string text = getFrameErrorText(code);
    EXPECT_FALSE(text.empty()) << code;
    EXPECT_EQ(std::count(seen.begin(), seen.end(), text), 0) << text;
    seen.push_back(text);
  }
  EXPECT_STREQ(getFrameErrorText(0), "");
  EXPECT_STREQ(getFrameErrorText(5), "");
}

TEST(CameraFrames, ADeviceSizedFrameWithShortChromaPlanesIsRead) {
  // 1280 x 720 as one device hands it over: Y 921 600 bytes, U and V 460 799.
  const int w = 1280, h = 720;
  std::vector<unsigned char> nv21 = packed_picture(QM_CV_YUV2GRAY_NV21, w, h, false);
  PlanarFrame planar(nv21, w, h, kPlaneLayouts[0]);
  const CameraFrameQM& f = planar.frame();
  EXPECT_EQ(f.planes[0].length, 921600u);
  EXPECT_EQ(f.planes[1].length, 460799u);
  EXPECT_EQ(f.planes[2].length, 460799u);
  MotionDetection md = init_record(40, 200, 50, 33, 0, 0, 0);
  md.state = 5;
  std::vector<unsigned char> out(size_t(w) * h * 3 / 2);
  EXPECT_EQ(getMotionResultFrame(&md, &f, 0, 1, 0, out.data(), out.size()), int(out.size()));
  EXPECT_EQ(out, nv21);  // text-reading mode: the NV21 frame whole
  cvFreeImageQM(md.frame1);
}

TEST(CameraFrames, OnePixelWideGreyHalvesToNothing) {
  const std::vector<unsigned char> grey(8, 7);
  StridedFrame strided(grey, 1, 8, QM_CV_GRAY2GRAY, 2);
  MotionDetection md = init_record(40, 200, 8, 0, 0, 0, 0);
  md.state = 5;
  unsigned char out[1] = {0x5A};
  EXPECT_EQ(getFrameOutSize(&strided.frame(), 0), 0);
  EXPECT_EQ(getMotionResultFrame(&md, &strided.frame(), 0, 0, 0, out, 0), 0);
  EXPECT_EQ(md.lastSend, 1);  // sent, with no bytes
  EXPECT_EQ(out[0], 0x5A);
  cvFreeImageQM(md.frame1);
}

}  // namespace
