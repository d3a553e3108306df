// Heap use of the frame road, counted through heap_count.h: every call to the
// C allocator and every operator new the library makes, itself or through
// the standard library, passes its counters, which can also refuse.
#include <cstdlib>
#include <cstring>

#include "camera_frames.h"
#include "heap_count.h"
#include "steady/scene.h"
#include "steady_detect_c.h"
#include "test_util.h"

using namespace qmtest;

namespace {

// The heap calls made while a Heap lives, so that the test framework's own
// use of the heap before it stays out of the figures; with refuse set, every
// allocation in that time fails.
class Heap {
 public:
  explicit Heap(bool refuse = false)
      : allocations0_(qmheap::allocations()), frees0_(qmheap::frees()), refuse_(refuse) {
    qmheap::set_refusing(refuse);
  }
  ~Heap() {
    if (refuse_) qmheap::set_refusing(false);
  }
  Heap(const Heap&) = delete;
  Heap& operator=(const Heap&) = delete;
  int allocations() const { return int(qmheap::allocations() - allocations0_); }
  int frees() const { return int(qmheap::frees() - frees0_); }

 private:
  int64_t allocations0_, frees0_;
  bool refuse_;
};

}  // namespace

namespace {

// Explicit thresholds far above any count: frames are compared, never sent.
unsigned char* feed_still(MotionDetection* md, std::vector<unsigned char>& frame, const Format& f,
                          int w, int h, int64_t t) {
  return getMotionResultThreshold(md, frame.data(), w, h, f.channels, QM_IMAGE_TYPE(f.code), t,
                                  INT32_MAX, INT32_MAX, 0);
}

class Allocations : public testing::TestWithParam<Format> {};

TEST_P(Allocations, NoneInTheSteadyStateNorForASend) {
  const Format& f = GetParam();
  for (auto [w, h] : {std::pair{640, 480}, std::pair{1280, 720}, std::pair{1920, 1080}}) {
    SCOPED_TRACE(testing::Message() << f.name << " " << w << "x" << h);
    MotionDetection md = init_record(40, 200, 50, 33, 0, 0, 0);
    std::vector<unsigned char> a = ramp(frame_length(f, w, h), 7, 0);
    std::vector<unsigned char> b = ramp(frame_length(f, w, h), 13, 5);
    {
      Heap heap;
      feed_still(&md, a, f, w, h, 0);
      EXPECT_EQ(heap.allocations(), 2);  // the first reference: record and buffer
    }
    const IplImageQM* reference = md.frame1;
    {
      Heap heap;
      for (int k = 1; k <= 20; ++k) feed_still(&md, k % 2 ? b : a, f, w, h, k);
      EXPECT_EQ(heap.allocations(), 0);
      EXPECT_EQ(heap.frees(), 0);
    }
    EXPECT_EQ(md.frame1, reference);  // refreshed where it lies
    EXPECT_GT(md.number_of_changes, 0);

    md.state = md.send_state;  // settled: this frame is sent, halved in place
    Heap heap;
    EXPECT_EQ(getMotionResult(&md, a.data(), w, h, f.channels, QM_IMAGE_TYPE(f.code), 100, 0, 0),
              a.data());
    EXPECT_EQ(heap.allocations(), 0);
    cvFreeImageQM(md.frame1);
  }
}

// The camera-frame entry point reads the planes in place and writes the frame
// to send into the caller's buffer: no heap either.
TEST(Allocations, NoneForCameraFramesInTheSteadyStateNorForASend) {
  for (auto [w, h] : {std::pair{640, 480}, std::pair{1920, 1080}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    MotionDetection md = init_record(40, 200, 50, 33, 0, 0, 0);
    PlanarFrame a(ramp(size_t(w) * h * 3 / 2, 7, 0), w, h, kPlaneLayouts[3]);
    PlanarFrame b(ramp(size_t(w) * h * 3 / 2, 13, 5), w, h, kPlaneLayouts[3]);
    std::vector<unsigned char> out(size_t(w) * h * 3 / 2);
    const auto feed = [&](const PlanarFrame& p, int64_t t, int minThr) {
      return getMotionResultFrameThreshold(&md, &p.frame(), t, minThr, INT32_MAX, 1, out.data(),
                                           out.size());
    };
    feed(a, 0, INT32_MAX);
    {
      Heap heap;
      for (int k = 1; k <= 20; ++k) EXPECT_EQ(feed(k % 2 ? b : a, k, INT32_MAX), 0);
      md.state = md.send_state;
      EXPECT_EQ(feed(a, 100, INT32_MAX), int(out.size()));  // settled: sent, whole
      EXPECT_EQ(heap.allocations(), 0);
      EXPECT_EQ(heap.frees(), 0);
    }
    cvFreeImageQM(md.frame1);
  }
}

TEST(Allocations, ACameraFrameWithoutMemoryIsRefusedAndChangesNothing) {
  MotionDetection md = init_record(40, 200, 50, 33, 0, 0, 0);
  md.state = md.send_state;
  const MotionDetection before = md;
  PlanarFrame p(ramp(640 * 480 * 3 / 2, 3, 1), 640, 480, kPlaneLayouts[0]);
  std::vector<unsigned char> out(640 * 480 * 3 / 2, 0x5A);
  {
    Heap heap(true);  // the first reference cannot be had
    EXPECT_EQ(getMotionResultFrame(&md, &p.frame(), 10, 0, 0, out.data(), out.size()),
              QM_FRAME_E_NO_MEMORY);
  }
  EXPECT_EQ(std::memcmp(&before, &md, sizeof md), 0);
  EXPECT_EQ(out, std::vector<unsigned char>(out.size(), 0x5A));
}

INSTANTIATE_TEST_SUITE_P(AllFormats, Allocations, testing::ValuesIn(kFormats),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Allocations, ASizeChangeReplacesTheReference) {
  const Format& f = kFormats[0];
  MotionDetection md = init_record(40, 200, 50, 33, 0, 0, 0);
  std::vector<unsigned char> small(640 * 480, 1), large(1280 * 720, 2);
  feed_still(&md, small, f, 640, 480, 0);
  Heap heap;
  feed_still(&md, large, f, 1280, 720, 1);
  EXPECT_EQ(heap.allocations(), 2);
  EXPECT_EQ(heap.frees(), 2);
  EXPECT_EQ(md.frame1->width, 88);
  cvFreeImageQM(md.frame1);
}

TEST(Allocations, AWorkingImageTooBigForTheStackTakesOneBlockAFrame) {
  const Format& f = kFormats[0];
  MotionDetection md = init_record(40, 200, 400, 0, 0, 0, 0);  // 533 x 400 working image
  std::vector<unsigned char> frame(640 * 480, 3);
  feed_still(&md, frame, f, 640, 480, 0);
  Heap heap;
  feed_still(&md, frame, f, 640, 480, 1);
  EXPECT_EQ(heap.allocations(), 1);
  EXPECT_EQ(heap.frees(), 1);
  cvFreeImageQM(md.frame1);
}

// With no memory to be had, a frame leaves the record (and its reference)
// exactly as before and is not sent.
TEST(Allocations, WithoutMemoryTheRecordStaysAsItWas) {
  const Format& f = kFormats[0];
  struct Case {
    const char* what;
    int dstHeight, w, h;
    bool primed;  // a reference of another size is already held
  };
  const Case cases[] = {
      {"first frame", 50, 640, 480, false},
      {"size change", 50, 1280, 720, true},
      {"working image on the heap", 400, 640, 480, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MotionDetection md = init_record(40, 200, c.dstHeight, 33, 0, 0, 0);
    std::vector<unsigned char> primer(320 * 240, 9);
    if (c.primed) feed_still(&md, primer, f, 320, 240, 0);
    const std::vector<unsigned char> referenceBytes =
        md.frame1 ? bytes_of(md.frame1) : std::vector<unsigned char>();
    md.state = md.send_state;
    md.lastSend = 0;
    const MotionDetection before = md;
    std::vector<unsigned char> frame = ramp(size_t(c.w) * c.h, 3, 1);
    const std::vector<unsigned char> frameBefore = frame;
    {
      Heap heap(true);
      EXPECT_EQ(getMotionResult(&md, frame.data(), c.w, c.h, 1, QM_CV_GRAY2GRAY, 10, 0, 0),
                nullptr);
      EXPECT_GT(heap.allocations(), 0);
    }
    EXPECT_EQ(std::memcmp(&before, &md, sizeof md), 0);
    EXPECT_EQ(frame, frameBefore);
    if (md.frame1) {
      EXPECT_EQ(bytes_of(md.frame1), referenceBytes);
    }
    cvFreeImageQM(md.frame1);
  }
}

// The steady detector allocates at creation only: its record and one block
// for its arrays, released by steadyDetectorFree. Frames that move, settle,
// are decided on (sent, held for a hand, held as the same page) and sent
// make no heap call, camera planes or packed, at 640 x 480 and 1280 x 720.
TEST(Allocations, TheSteadyDetectorNoneForAFrameADecisionOrASend) {
  for (auto [w, h] : {std::pair{640, 480}, std::pair{1280, 720}}) {
    for (bool planes : {false, true}) {
      SCOPED_TRACE(testing::Message() << w << "x" << h << (planes ? " planes" : " nv21"));
      // The scenes: two pages, a hand resting on the second.
      qm_test::Shot first, second, hand;
      first.page = 1;
      second.page = 2;
      hand.page = 2;
      hand.handX0 = w * 5 / 8;
      hand.handX1 = w;
      hand.handY0 = h * 3 / 8;
      hand.handY1 = h * 5 / 6;
      std::vector<std::vector<uint8_t>> pictures;
      for (const qm_test::Shot& s : {first, second, hand})
        pictures.push_back(qm_test::paint_nv21(s, w, h));
      std::vector<std::unique_ptr<PlanarFrame>> planar;
      std::vector<CameraFrameQM> frames;
      for (const std::vector<uint8_t>& p : pictures) {
        planar.push_back(std::make_unique<PlanarFrame>(p, w, h, kPlaneLayouts[3]));
        frames.push_back(planes ? planar.back()->frame() : qm_test::nv21_frame(p, w, h));
      }
      SteadySettingsQM s;
      steadySettingsDefaults(&s);
      s.sendWaitMs = 0;
      SteadyDetectorQM* d;
      {
        Heap heap;
        d = steadyDetectorCreate(&s, nullptr);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(heap.allocations(), 2);
      }
      std::vector<unsigned char> out(size_t(steadyOutSize(d, &frames[0])));
      int sent = 0, held[5] = {};
      {
        Heap heap;
        int64_t t = 0;
        // The first page, the hand on the second, the second, the first
        // passing by for a few frames, the second again: sent, held for the
        // hand, sent, moving, held as the same page.
        for (auto [shown, count] : {std::pair{0, 30}, {2, 30}, {1, 30}, {0, 3}, {1, 30}}) {
          for (int k = 0; k < count; ++k, t += 33) {
            sent += steadyDetectorFrame(d, &frames[size_t(shown)], t, out.data(), out.size()) > 0;
            SteadyResultQM r;
            r.size = sizeof r;
            steadyDetectorResult(d, &r);
            if (r.state == QM_STEADY_REST && k == count - 1) ++held[r.held];
          }
        }
        EXPECT_EQ(heap.allocations(), 0);
        EXPECT_EQ(heap.frees(), 0);
      }
      EXPECT_EQ(sent, 2);
      EXPECT_GT(held[QM_STEADY_HELD_HAND], 0);
      EXPECT_GT(held[QM_STEADY_HELD_SAME_PAGE], 0);
      Heap heap;
      steadyDetectorFree(d);
      EXPECT_EQ(heap.frees(), 2);
    }
  }
}

// Without memory, creation gives no detector and keeps nothing.
TEST(Allocations, TheSteadyDetectorWithoutMemoryIsNotMade) {
  SteadySettingsQM s;
  steadySettingsDefaults(&s);
  int error = 0;
  Heap heap(true);
  EXPECT_EQ(steadyDetectorCreate(&s, &error), nullptr);
  EXPECT_EQ(error, QM_STEADY_E_NO_MEMORY);
  EXPECT_EQ(heap.frees(), 0);
}

}  // namespace
