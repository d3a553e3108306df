// The frame road against the straightforward one composed from the toolkit's
// own operations (straight_road.h, which the benchmarks time too). Over random
// frames of every format and odd size, both must leave the same record,
// reference, count, state and frame bytes.
#include <cstring>
#include <random>

#include "straight_road.h"
#include "test_util.h"

using namespace qmtest;

namespace {

unsigned char* fast_road(MotionDetection* md, unsigned char* image, const FrameShape& f,
                         int64_t now, const Call& c) {
  if (c.fromModes)
    return getMotionResult(md, image, f.w, f.h, f.channels, QM_IMAGE_TYPE(f.code), now, c.ocrFlag,
                           c.fingerFlag);
  return getMotionResultThreshold(md, image, f.w, f.h, f.channels, QM_IMAGE_TYPE(f.code), now,
                                  c.minThr, c.maxThr, c.ocrFlag);
}

// Every field but the reference's address, and the reference itself.
void expect_same_record(const MotionDetection& a, const MotionDetection& b) {
  MotionDetection x = a, y = b;
  x.frame1 = y.frame1 = nullptr;
  EXPECT_EQ(std::memcmp(&x, &y, sizeof x), 0)
      << "changes " << a.number_of_changes << " / " << b.number_of_changes << ", state " << a.state
      << " / " << b.state << ", lastTimer " << a.lastTimer << " / " << b.lastTimer << ", lastSend "
      << a.lastSend << " / " << b.lastSend;
  ASSERT_EQ(a.frame1 == nullptr, b.frame1 == nullptr);
  if (!a.frame1) return;
  const IplImageQM &r = *a.frame1, &s = *b.frame1;
  EXPECT_EQ(std::vector<int>(
                {r.nSize, r.nChannels, r.depth, r.width, r.height, r.imageSize, r.widthStep}),
            std::vector<int>(
                {s.nSize, s.nChannels, s.depth, s.width, s.height, s.imageSize, s.widthStep}));
  EXPECT_EQ(bytes_of(a.frame1), bytes_of(b.frame1));
}

int random_channels(std::mt19937& rng, int code) {
  switch (code) {
    case QM_CV_BGR2GRAY:
    case QM_CV_RGB2GRAY:
      return 3 + int(rng() % 2);
    case QM_CV_YUV2GRAY_UYVY:
    case QM_CV_YUV2GRAY_YUY2:
      return 2 + int(rng() % 3);
    case 42:
      return int(rng() % 5);  // no layout: never read
    default:
      return 1 + int(rng() % 4);
  }
}

// A run of frames: repeats, small and large changes, now and then a new size.
class Scenario {
 public:
  explicit Scenario(unsigned seed, int maxW, int maxH) : rng_(seed), maxW_(maxW), maxH_(maxH) {}

  void run() {
    const int codes[] = {0, 6, 7, 106, 123, 124, 42};
    const int code = codes[rng_() % 7];
    FrameShape f = new_size(code);
    const int dstHeights[] = {1, 2, 12, 50, f.h, f.h + 1 + int(rng_() % 40), 3 * f.h};
    const int crops[] = {0, 0, 33, 50, 99, 100, int(rng_() % 101)};
    MotionDetection fast =
        init_record(int(rng_() % 60), int(rng_() % 200), dstHeights[rng_() % 7], crops[rng_() % 7],
                    int(rng_() % 3) * 20, int(rng_() % 3) * 5, 0);
    fast.send_state = 1 + int(rng_() % 3);
    MotionDetection ref = fast;

    std::vector<unsigned char> frame = random_frame(f);
    int64_t now = 0;
    for (int k = 0; k < 30; ++k) {
      const unsigned what = rng_() % 10;
      if (what == 0) {
        const int channels = f.channels;
        f = new_size(code);
        if (rng_() % 2) f.channels = channels;  // a size change with the same channels
        frame = random_frame(f);
      } else if (what < 4) {
        frame = random_frame(f);
      } else if (what < 7) {
        for (int p = 0; p < 5; ++p) frame[rng_() % frame.size()] += 97;
      }  // else the same frame again
      SCOPED_TRACE(testing::Message() << "code " << f.code << " " << f.w << "x" << f.h << " ch "
                                      << f.channels << " dstHeight " << fast.dstHeight << " crop "
                                      << fast.cropRate << " frame " << k);
      const Call call = {rng_() % 2 == 0, int(rng_() % 2), int(rng_() % 4 == 0), int(rng_() % 40),
                         int(rng_() % 80)};
      now += int(rng_() % 12);

      std::vector<unsigned char> a = frame, b = frame;
      unsigned char* outFast = fast_road(&fast, a.data(), f, now, call);
      unsigned char* outRef = straight_road(&ref, b.data(), f, now, call);
      ASSERT_EQ(outFast ? outFast - a.data() : -1, outRef ? outRef - b.data() : -1);
      ASSERT_EQ(a, b);
      expect_same_record(fast, ref);
      if (testing::Test::HasFailure()) break;
      sends_ += outFast != nullptr;
    }
    cvFreeImageQM(fast.frame1);
    cvFreeImageQM(ref.frame1);
  }

  int sends() const { return sends_; }

 private:
  FrameShape new_size(int code) {
    const int w = 1 + int(rng_() % maxW_), h = 1 + int(rng_() % maxH_);
    return {w, h, random_channels(rng_, code), code};
  }

  std::vector<unsigned char> random_frame(const FrameShape& f) {
    // A frame of no bytes (no channels, no layout) still needs an address.
    std::vector<unsigned char> v(std::max<size_t>(frame_length(f), 1));
    for (auto& b : v) b = static_cast<unsigned char>(rng_());
    return v;
  }

  std::mt19937 rng_;
  int maxW_, maxH_;
  int sends_ = 0;
};

TEST(FastRoad, SameAsTheStraightforwardRoadOnSmallOddFrames) {
  int sends = 0;
  for (unsigned seed = 1; seed <= 400; ++seed) {
    Scenario s(seed, 70, 45);
    s.run();
    if (HasFailure()) return;
    sends += s.sends();
  }
  EXPECT_GT(sends, 100);  // the runs reach the send gate, not only the compare
}

TEST(FastRoad, SameAsTheStraightforwardRoadOnCameraSizes) {
  for (unsigned seed = 1; seed <= 6; ++seed) {
    Scenario s(1000 + seed, 1923, 1081);
    s.run();
    if (HasFailure()) return;
  }
}

}  // namespace
