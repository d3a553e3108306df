// The frame entry points end to end, in every pixel format: compare gate,
// working image, detection, send gate and the output frame.
#include <cstring>

#include "camera_frames.h"
#include "half_model.h"
#include "test_util.h"

using namespace qmtest;

namespace {

// A frame in format f whose luma is grey(x, y). Chroma bytes differ from
// their neighbours, and so do the colour channels, which stay within 4 of
// the luma (their grey follows it), so that a halving that keeps the wrong
// bytes shows in the frame sent.
template <typename Grey>
std::vector<unsigned char> make_frame(const Format& f, int w, int h, Grey grey) {
  std::vector<unsigned char> frame = ramp(frame_length(f, w, h), 7, 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const unsigned char v = grey(x, y);
      switch (f.code) {
        case QM_CV_GRAY2GRAY:
        case QM_CV_YUV2GRAY_420:
          frame[y * w + x] = v;
          break;
        case QM_CV_BGR2GRAY:
        case QM_CV_RGB2GRAY:
          frame[(y * w + x) * 3] = static_cast<unsigned char>(v + 1 + x % 4);
          frame[(y * w + x) * 3 + 1] = v;
          frame[(y * w + x) * 3 + 2] = static_cast<unsigned char>(v - 1 - y % 4);
          break;
        case QM_CV_YUV2GRAY_UYVY:
          frame[(y * w + x) * 2 + 1] = v;
          break;
        case QM_CV_YUV2GRAY_YUYV:
          frame[(y * w + x) * 2] = v;
          break;
      }
    }
  return frame;
}

// 64 x 48 frames; working image 16 x 12, of which 9 rows are compared at a
// crop of 33 %. The page is a texture of blocks of 60 and 160 with a ripple
// of 0 to 15 that sets each pixel apart from its neighbours; "moved" inverts
// its left half.
constexpr int kW = 64, kH = 48;
std::vector<unsigned char> page(const Format& f, bool moved) {
  return make_frame(f, kW, kH, [moved](int x, int y) {
    const unsigned char v =
        static_cast<unsigned char>(60 + ((x / 4 + y / 4) % 2) * 100 + (x * 5 + y * 3) % 16);
    return moved && x < kW / 2 ? static_cast<unsigned char>(255 - v) : v;
  });
}

class FrameRoad : public testing::TestWithParam<Format> {
 protected:
  // initMotionDetection(40, 200, ..., dstHeight 12, crop 33, wait 1000,
  // compare 100, now 0): frames from t = 200, sends from t = 2000.
  void SetUp() override { md_ = init_record(40, 200, 12, 33, 1000, 100, 0); }
  void TearDown() override { cvFreeImageQM(md_.frame1); }

  unsigned char* feed(std::vector<unsigned char>& frame, int64_t t, int ocr = 0) {
    return getMotionResult(&md_, frame.data(), kW, kH, GetParam().channels,
                           QM_IMAGE_TYPE(GetParam().code), t, ocr, 0);
  }

  MotionDetection md_;
};

TEST_P(FrameRoad, MovementThenRestSendsOnceWhenTheWaitHasPassed) {
  const Format& f = GetParam();
  const std::vector<unsigned char> still = page(f, false), moved = page(f, true);
  struct Step {
    bool moved;
    int state;
    bool sent;
  };
  // t = 200, 300, ...: rest, rest, movement, then still frames until the
  // send wait ends at t = 2000; the frame after the send is back at rest.
  std::vector<Step> steps = {{false, 0, false}, {false, 0, false}, {true, 1, false}};
  for (int k = 3; k < 18; ++k) steps.push_back({true, k - 1, false});
  steps.push_back({true, 17, true});  // t = 2000: e == serverWaitTime
  steps.push_back({true, 0, false});  // reset after the send
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(testing::Message() << f.name << " frame " << i);
    std::vector<unsigned char> frame = steps[i].moved ? moved : still;
    const int64_t t = 200 + 100 * int64_t(i);
    unsigned char* out = feed(frame, t);
    EXPECT_EQ(md_.state, steps[i].state);
    EXPECT_EQ(md_.lastTimer, t);
    EXPECT_EQ(md_.lastSend, steps[i].sent ? 1 : 0);
    if (!steps[i].sent) {
      EXPECT_EQ(out, nullptr);
      EXPECT_EQ(frame, steps[i].moved ? moved : still);  // unwritten
      continue;
    }
    ASSERT_EQ(out, frame.data());
    EXPECT_EQ(md_.lastMdTimer, t);
    // The frame comes back halved in place in its own format.
    EXPECT_EQ(frame, half_model_in_place(half_kind(f.code), moved, kH, kW));
  }
}

TEST_P(FrameRoad, TextReadingModeReturnsTheFrameUntouched) {
  std::vector<unsigned char> still = page(GetParam(), false), moved = page(GetParam(), true);
  md_.send_state = 1;
  md_.lastMdTimer = -1000;
  feed(still, 200, 1);
  std::vector<unsigned char> frame = moved;
  // ocr thresholds are 5 / 60: the movement leaves rest, and at send_state 1
  // that frame is already settled.
  EXPECT_EQ(feed(frame, 300, 1), frame.data());
  EXPECT_EQ(frame, moved);
}

TEST_P(FrameRoad, WorkingImageKeepsTheAspect) {
  std::vector<unsigned char> frame = page(GetParam(), false);
  feed(frame, 200);
  ASSERT_NE(md_.frame1, nullptr);
  EXPECT_EQ(md_.frame1->width, 16);  // 12 * 64 / 48
  EXPECT_EQ(md_.frame1->height, 9);  // 12 rows less a crop of 3
}

INSTANTIATE_TEST_SUITE_P(AllFormats, FrameRoad, testing::ValuesIn(kFormats),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CompareGate, EqualityAcceptsAndOneLessDropsWithoutAChange) {
  MotionDetection md = init_record(40, 200, 12, 33, 1000, 100, 0);  // lastTimer 100
  std::vector<unsigned char> frame(kW * kH, 50);
  const MotionDetection before = md;
  EXPECT_EQ(getMotionResult(&md, frame.data(), kW, kH, 1, QM_CV_GRAY2GRAY, 199, 1, 1), nullptr);
  EXPECT_EQ(std::memcmp(&before, &md, sizeof md), 0);
  getMotionResult(&md, frame.data(), kW, kH, 1, QM_CV_GRAY2GRAY, 200, 0, 0);
  EXPECT_EQ(md.lastTimer, 200);
  EXPECT_NE(md.frame1, nullptr);
  cvFreeImageQM(md.frame1);
}

TEST(CompareGate, ZeroIntervalAcceptsTheSameTimeAndDropsEarlier) {
  MotionDetection md = init_record(40, 200, 12, 0, 1000, 0, 0);
  std::vector<unsigned char> frame(kW * kH, 50);
  getMotionResult(&md, frame.data(), kW, kH, 1, QM_CV_GRAY2GRAY, 500, 0, 0);
  md.number_of_changes = 77;  // a fresh compare would zero it
  getMotionResult(&md, frame.data(), kW, kH, 1, QM_CV_GRAY2GRAY, 500, 0, 0);
  EXPECT_EQ(md.number_of_changes, 0);
  md.number_of_changes = 77;
  getMotionResult(&md, frame.data(), kW, kH, 1, QM_CV_GRAY2GRAY, 499, 0, 0);
  EXPECT_EQ(md.number_of_changes, 77);
  EXPECT_EQ(md.lastTimer, 500);
  // Timestamps whose difference leaves 64 bits are ordered, not wrapped.
  md.lastTimer = INT64_MAX;
  EXPECT_EQ(getMotionResult(&md, frame.data(), kW, kH, 1, QM_CV_GRAY2GRAY, INT64_MIN, 0, 0),
            nullptr);
  EXPECT_EQ(md.lastTimer, INT64_MAX);
  cvFreeImageQM(md.frame1);
}

TEST(SendGate, SettledButTooSoonWaitsForTheNextStillFrame) {
  MotionDetection md = init_record(40, 200, 12, 33, 1000, 0, 0);  // lastMdTimer 1000
  std::vector<unsigned char> frame(kW * kH, 50);
  md.state = 2;  // settled, waiting
  EXPECT_EQ(getMotionResult(&md, frame.data(), kW, kH, 1, QM_CV_GRAY2GRAY, 1999, 0, 0), nullptr);
  EXPECT_EQ(md.lastSend, 0);
  EXPECT_EQ(md.state, 3);
  EXPECT_EQ(getMotionResult(&md, frame.data(), kW, kH, 1, QM_CV_GRAY2GRAY, 2000, 0, 0),
            frame.data());
  EXPECT_EQ(md.lastSend, 1);
  EXPECT_EQ(md.lastMdTimer, 2000);
  cvFreeImageQM(md.frame1);
}

TEST(SendGate, UnknownCodeRecordsTheSendButReturnsNothing) {
  MotionDetection md = init_record(40, 200, 12, 33, 0, 0, 0);
  std::vector<unsigned char> frame(kW * kH * 3, 50);
  md.state = 5;
  EXPECT_EQ(getMotionResult(&md, frame.data(), kW, kH, 3, QM_IMAGE_TYPE(42), 10, 0, 0), nullptr);
  EXPECT_EQ(md.lastSend, 1);
  EXPECT_EQ(md.lastMdTimer, 10);
  EXPECT_EQ(frame, std::vector<unsigned char>(kW * kH * 3, 50));
  getMotionResult(&md, frame.data(), kW, kH, 3, QM_IMAGE_TYPE(42), 20, 0, 0);
  EXPECT_EQ(md.state, 0);  // the frame after a send starts from rest
  cvFreeImageQM(md.frame1);
}

TEST(Thresholds, ExplicitOnesAreStoredUnscaledAndKeepTheCrop) {
  MotionDetection md = init_record(40, 200, 12, 33, 1000, 0, 0);
  std::vector<unsigned char> frame(kW * kH, 50);
  getMotionResult(&md, frame.data(), kW, kH, 1, QM_CV_GRAY2GRAY, 0, 0, 1);  // finger mode
  EXPECT_EQ(md.cropRate, 0);
  getMotionResultThreshold(&md, frame.data(), kW, kH, 1, QM_CV_GRAY2GRAY, 1, 7, 300, 0);
  EXPECT_EQ(md.min_thr, 7);
  EXPECT_EQ(md.max_thr, 300);
  EXPECT_EQ(md.cropRate, 0);
  EXPECT_EQ(md.frame1->height, 12);
  cvFreeImageQM(md.frame1);
}

TEST(BadFrames, RefusedWithoutAnyChange) {
  struct Case {
    const char* what;
    int w, h, channels, code, dstHeight;
    size_t bufferBytes;
  };
  const Case cases[] = {
      {"height 0", 64, 0, 1, 0, 12, 64},
      {"width 0", 0, 48, 1, 0, 12, 64},
      {"negative height", 64, -48, 1, 0, 12, 64},
      {"working height 0", 64, 48, 1, 0, 0, 64 * 48},
      {"working width 0", 3, 48, 1, 0, 12, 3 * 48},
      {"rgb with one channel", 64, 48, 1, QM_CV_RGB2GRAY, 12, 64 * 48},
      {"uyvy with one channel", 64, 48, 1, QM_CV_YUV2GRAY_UYVY, 12, 64 * 48},
      {"no channels", 64, 48, 0, 0, 12, 1},
      {"bytes beyond 32 bits", 65536, 65536, 1, 0, 12, 1},
      {"4:2:0 beyond 32 bits", 46341, 46341, 1, 106, 12, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MotionDetection md = init_record(40, 200, c.dstHeight, 33, 0, 0, 0);
    md.state = 4;
    std::vector<unsigned char> frame(c.bufferBytes, 9);
    const MotionDetection before = md;
    EXPECT_EQ(
        getMotionResult(&md, frame.data(), c.w, c.h, c.channels, QM_IMAGE_TYPE(c.code), 5, 0, 0),
        nullptr);
    EXPECT_EQ(std::memcmp(&before, &md, sizeof md), 0);
    EXPECT_EQ(frame, std::vector<unsigned char>(c.bufferBytes, 9));
  }
  MotionDetection md = init_record(40, 200, 12, 33, 0, 0, 0);
  EXPECT_EQ(getMotionResult(&md, nullptr, kW, kH, 1, QM_CV_GRAY2GRAY, 5, 0, 0), nullptr);
  EXPECT_EQ(getMotionResult(nullptr, nullptr, kW, kH, 1, QM_CV_GRAY2GRAY, 5, 0, 0), nullptr);
}

TEST(BadFrames, GreyClaimingTwoChannelsStaysInsideItsFrame) {
  MotionDetection md = init_record(40, 200, 12, 33, 0, 0, 0);
  md.state = 4;
  std::vector<unsigned char> frame(kW * kH * 2, 9);  // exactly what it claims
  EXPECT_EQ(getMotionResult(&md, frame.data(), kW, kH, 2, QM_CV_GRAY2GRAY, 5, 0, 0), frame.data());
  cvFreeImageQM(md.frame1);
}

TEST(OutImgData, ChoosesByTextModeThenCode) {
  std::vector<unsigned char> frame = ramp(8 * 4 * 3, 1, 0);
  const auto before = frame;
  for (int code : {0, 6, 7, 106, 123, 124, 42})
    EXPECT_EQ(getOutImgData(frame.data(), QM_IMAGE_TYPE(code), 4, 8, 3), frame.data());
  EXPECT_EQ(frame, before);
  EXPECT_EQ(getOutImgData(frame.data(), QM_IMAGE_TYPE(42), 4, 8, 0), nullptr);
  EXPECT_EQ(frame, before);
  // Each code halves in its own format, in place.
  for (int code : {0, 6, 7, 106, 123, 124}) {
    SCOPED_TRACE(code);
    frame = before;
    EXPECT_EQ(getOutImgData(frame.data(), QM_IMAGE_TYPE(code), 4, 8, 0), frame.data());
    EXPECT_EQ(frame, half_model_in_place(half_kind(code), before, 4, 8));
  }
  frame = before;
  getOutImgData(frame.data(), QM_CV_RGB2GRAY, 4, 8, 0);
  EXPECT_EQ(frame[3], before[6]);  // three channels: pixel 1 is source pixel 2
  std::vector<unsigned char> grey = ramp(8 * 4, 1, 0);
  getOutImgData(grey.data(), QM_CV_GRAY2GRAY, 4, 8, 0);
  EXPECT_EQ(grey[1], 2);  // one channel for code 0
}

// getOutImgSize, halved: the bytes of the halving as the model makes them,
// at odd and even sizes; at even sizes, getFrameOutSize's for the same frame
// handed over as a camera frame, whole and halved.
TEST(OutImgSize, HalvedIsWhatTheHalvingWritesAndWhatACameraFrameSends) {
  const std::pair<int, int> sizes[] = {{1, 1}, {1, 2}, {2, 1}, {2, 2},  {3, 3},   {5, 3},
                                       {4, 6}, {7, 5}, {9, 6}, {13, 2}, {64, 48}, {66, 50}};
  for (const Format& f : kFormats)
    for (auto [w, h] : sizes) {
      SCOPED_TRACE(testing::Message() << f.name << " " << w << "x" << h);
      const std::vector<unsigned char> frame = ramp(frame_length(f, w, h), 5, 1);
      const auto halved = half_model(half_kind(f.code), frame.data(), h, w);
      EXPECT_EQ(getOutImgSize(w, h, f.channels, QM_IMAGE_TYPE(f.code), 0), int(halved.size()));
      if (w % 2 || h % 2) continue;
      StridedFrame camera(frame, w, h, f.code, 0);
      for (int ocr : {0, 1})
        EXPECT_EQ(getOutImgSize(w, h, f.channels, QM_IMAGE_TYPE(f.code), ocr),
                  getFrameOutSize(&camera.frame(), ocr));
    }
}

// Whole: the caller's buffer, channels as claimed; and the claims that give
// no length.
TEST(OutImgSize, WholeIsTheCallersBufferAndNoFrameGivesMinusOne) {
  struct Case {
    int w, h, channels, code, ocrFlag, bytes;
  };
  const Case cases[] = {
      {640, 480, 1, 106, 1, 460800},  // 4:2:0 whatever the channels
      {640, 480, 4, 106, 1, 460800},
      {3, 3, 1, 106, 1, 13},         // (9*3)/2
      {640, 480, 4, 6, 1, 1228800},  // four bytes a pixel, as claimed
      {640, 480, 0, 0, 1, 0},
      {8, 4, 3, 42, 1, 96},  // any code, whole
      {8, 4, 3, 42, 0, -1},  // not halved: no layout
      {0, 480, 1, 0, 1, -1},
      {640, -1, 1, 0, 0, -1},
      {640, 480, -1, 0, 1, -1},
      {640, 480, -1, 106, 0, 115200},
      {46341, 46341, 1, 0, 1, -1},  // w*h past 2^31-1
      {30000, 30000, 3, 6, 0, -1},
      {40000, 40000, 1, 106, 1, -1},
      {46340, 46340, 1, 0, 1, 2147395600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " ch " << c.channels << " code "
                                    << c.code << " ocr " << c.ocrFlag);
    EXPECT_EQ(getOutImgSize(c.w, c.h, c.channels, QM_IMAGE_TYPE(c.code), c.ocrFlag), c.bytes);
  }
}

}  // namespace
