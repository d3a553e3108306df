// The detector core: initialisation, user modes, the change count with its
// crop, the reference frame, and the state machine.
#include <sys/time.h>

#include <cstring>

#include "test_util.h"

using namespace qmtest;

namespace {

TEST(Init, SetsEveryFieldAndScalesThresholdsByTheCrop) {
  MotionDetection md;
  // Filling the record with 0x5A first makes a field that initialisation leaves alone show up as
  // garbage, not as a lucky zero.
  std::memset(&md, 0x5A, sizeof md);
  initMotionDetection(&md, 40, 200, 77, 50, 33, 1000, 200, 5000);
  EXPECT_EQ(md.dstHeight, 50);
  // Thresholds keep the share of the image left after the crop, rounded down: 40 * (100 - 33) /
  // 100 = 26.8 gives 26, and 200 * 67 / 100 gives 134.
  EXPECT_EQ(md.min_thr, 26);
  EXPECT_EQ(md.max_thr, 134);
  EXPECT_EQ(md.minThrWaitTime, 77);
  EXPECT_EQ(md.fps, 5);
  EXPECT_EQ(md.number_of_changes, 0);
  EXPECT_EQ(md.state, 0);
  EXPECT_EQ(md.sever_wait_state, 0);
  EXPECT_EQ(md.send_state, 2);
  EXPECT_EQ(md.cropRate, 33);
  EXPECT_EQ(md.serverWaitTime, 1000);
  EXPECT_EQ(md.lastSend, 0);
  EXPECT_EQ(md.lossFrame, 1);
  EXPECT_EQ(md.lossFrameThr, 1);
  EXPECT_EQ(md.compareTimer, 200);
  // Both timers start one interval past the given time of 5000: 5000 + 200 for the compare, 5000 +
  // 1000 for the send.
  EXPECT_EQ(md.lastTimer, 5200);
  EXPECT_EQ(md.lastMdTimer, 6000);
  EXPECT_EQ(md.frame1, nullptr);

  // A crop of 0 leaves the thresholds unscaled, and negative intervals put the timers before the
  // start time.
  initMotionDetection(&md, 40, 200, 0, 50, 0, -5, -7, 0);
  EXPECT_EQ(md.min_thr, 40);
  EXPECT_EQ(md.max_thr, 200);
  EXPECT_EQ(md.compareTimer, -7);  // widened with its sign
  EXPECT_EQ(md.lastTimer, -7);
  EXPECT_EQ(md.lastMdTimer, -5);
}

TEST(Init, ExtremeArgumentsSaturateInsteadOfWrapping) {
  MotionDetection md;
  // A crop of -100 makes the scale (100 + 100) / 100, which would double both thresholds past 32
  // bits, and either interval added to INT64_MAX - 5 passes 64 bits. The results must stop at the
  // ends of their types.
  initMotionDetection(&md, INT32_MAX, INT32_MIN, 0, 50, -100, INT32_MAX, INT32_MAX, INT64_MAX - 5);
  EXPECT_EQ(md.min_thr, INT32_MAX);
  EXPECT_EQ(md.max_thr, INT32_MIN);
  EXPECT_EQ(md.lastTimer, INT64_MAX);
  EXPECT_EQ(md.lastMdTimer, INT64_MAX);
}

TEST(UserMode, ThresholdTableAndStickyFingerCrop) {
  struct Case {
    int ocr, finger, minThr, maxThr, cropAfter;
  };
  // Any nonzero flag counts as set, as the -3 shows. The thresholds are stored as listed, not
  // scaled by the crop: the last row keeps 20 and 60 at a crop of 33.
  const Case cases[] = {
      {1, 1, 5, 15, 0},
      {0, 7, 25, 30, 0},
      {-3, 0, 5, 60, 33},
      {0, 0, 20, 60, 33},
  };
  for (const Case& c : cases) {
    // A fresh record for each row, since a finger row zeroes the crop for whatever follows.
    MotionDetection md = init_record(40, 200, 50, 33, 1000, 0, 0);
    setUserMode(&md, c.ocr, c.finger);
    EXPECT_EQ(md.min_thr, c.minThr);
    EXPECT_EQ(md.max_thr, c.maxThr);
    EXPECT_EQ(md.cropRate, c.cropAfter);
  }
  MotionDetection md = init_record(40, 200, 50, 33, 1000, 0, 0);
  setUserMode(&md, 0, 1);
  // Leaving finger mode does not bring the 33 back; the old rate is not remembered.
  setUserMode(&md, 0, 0);
  EXPECT_EQ(md.cropRate, 0);
}

// A detector fed w x h grey working images; the helpers feed a frame whose
// first `changed` pixels (row-major) differ strongly from the last one.
class Detector : public testing::Test {
 protected:
  void SetUp() override { md_ = init_record(40, 200, 10, 0, 0, 0, 0); }
  // The record owns its reference image. It is still null here after a test whose frames were all
  // refused.
  void TearDown() override { cvFreeImageQM(md_.frame1); }

  int feed(int w, int h, const std::vector<unsigned char>& pixels) {
    Image frame = grey_image(w, h, pixels);
    detectMotion(&md_, frame.get(), QM_CV_GRAY2GRAY);
    return md_.number_of_changes;
  }
  // A 20 x 10 frame that differs from the previous one in exactly its
  // first `changed` pixels (each toggles between 100 and 200).
  int feed_changes(int changed) {
    // A toggle is a difference of 100, well over the threshold of 35. last_ must mirror the
    // reference, so a test should not mix this with other feeds; changed may be at most 200, the
    // size of last_.
    for (int i = 0; i < changed; ++i) last_[i] = last_[i] == 100 ? 200 : 100;
    return feed(20, 10, last_);
  }

  MotionDetection md_;
  std::vector<unsigned char> last_ = std::vector<unsigned char>(200, 100);
};

TEST_F(Detector, FirstFrameBuildsTheReferenceAndCountsNothing) {
  EXPECT_EQ(feed(20, 10, ramp(200, 37)), 0);
  ASSERT_NE(md_.frame1, nullptr);
  EXPECT_EQ(md_.frame1->width, 20);
  EXPECT_EQ(md_.frame1->height, 10);
  EXPECT_EQ(bytes_of(md_.frame1, 200), ramp(200, 37));
  EXPECT_EQ(md_.state, 0);
}

TEST_F(Detector, DifferenceOf35IsNoChangeAnd36Is) {
  feed(4, 1, {100, 100, 100, 100});
  EXPECT_EQ(feed(4, 1, {135, 65, 136, 64}), 2);  // +35, -35, +36, -36
  // Against a reference still at 100 this repeat would count 2 again.
  EXPECT_EQ(feed(4, 1, {135, 65, 136, 64}), 0);  // the reference moved on
}

TEST_F(Detector, SizeChangeRebuildsTheReferenceAndCountsAsStill) {
  // Thresholds low enough for this small frame: 200 changes exceed 10 and leave rest, and the 0
  // counted after the size change is below 5, so the state settles to 2.
  md_.min_thr = 5;
  md_.max_thr = 10;
  feed(20, 10, std::vector<unsigned char>(200, 0));
  EXPECT_EQ(feed(20, 10, std::vector<unsigned char>(200, 255)), 200);
  EXPECT_EQ(md_.state, 1);
  EXPECT_EQ(feed(21, 10, std::vector<unsigned char>(210, 0)), 0);
  EXPECT_EQ(md_.frame1->width, 21);
  EXPECT_EQ(md_.state, 2);
  EXPECT_EQ(feed(21, 9, std::vector<unsigned char>(189, 255)), 0);
  EXPECT_EQ(md_.frame1->height, 9);
}

TEST_F(Detector, CropOf33PercentOf50RowsCompares34) {
  md_.cropRate = 33;
  std::vector<unsigned char> a(10 * 50, 0), b(10 * 50, 0);
  for (int y = 0; y < 50; ++y) b[y * 10] = 255;  // one changed pixel a row
  feed(10, 50, a);
  // Built by hand instead of through feed(), because the crop alters the frame itself and the test
  // looks at it afterwards.
  Image frame = grey_image(10, 50, b);
  detectMotion(&md_, frame.get(), QM_CV_GRAY2GRAY);
  // 33 percent of 50 rows is 16.5, rounded down to 16 rows cut, so 34 remain with one change in
  // each.
  EXPECT_EQ(md_.number_of_changes, 34);
  EXPECT_EQ(frame->height, 34);  // lowered in place
  EXPECT_EQ(frame->widthStep, 10);
  EXPECT_EQ(md_.frame1->height, 34);
  EXPECT_EQ(frame->imageData[0], 255);  // row 16 moved to the top
}

TEST_F(Detector, CropRatesOutsidePercentStayInsideTheImage) {
  struct Case {
    int rate, keptRows;
  };
  // A rate below 0 acts as 0 and one above 100 as 100, which keeps no rows and so counts nothing.
  for (const Case& c : {Case{-50, 50}, Case{0, 50}, Case{100, 0}, Case{250, 0}}) {
    SCOPED_TRACE(c.rate);
    cvFreeImageQM(md_.frame1);
    // Cleared after the free so that the next feed builds a new reference instead of reading the
    // freed one.
    md_.frame1 = nullptr;
    md_.cropRate = c.rate;
    std::vector<unsigned char> b(10 * 50, 255);
    feed(10, 50, std::vector<unsigned char>(500, 0));
    Image frame = grey_image(10, 50, b);
    detectMotion(&md_, frame.get(), QM_CV_GRAY2GRAY);
    EXPECT_EQ(frame->height, c.keptRows);
    EXPECT_EQ(md_.number_of_changes, c.keptRows * 10);
  }
}

TEST_F(Detector, RefusesAFrameItCannotWalk) {
  Image frame = make_image(8, 8, 3, QM_CV_GRAY2GRAY);  // rows of 24 in 64 bytes
  // An arbitrary count that a compare would overwrite, so the byte comparison below also catches a
  // refusal that comes too late.
  md_.number_of_changes = 42;
  const MotionDetection before = md_;
  detectMotion(&md_, frame.get(), QM_CV_GRAY2GRAY);
  detectMotion(&md_, nullptr, QM_CV_GRAY2GRAY);
  EXPECT_EQ(std::memcmp(&before, &md_, sizeof md_), 0);
  EXPECT_EQ(frame->height, 8);
}

// The state machine on its own: state and lastSend in, count in, state out.
TEST(UpdateState, TransitionTable) {
  struct Case {
    int state, lastSend, changes, expected;
  };
  // min_thr 20, max_thr 60, send_state 2.
  const Case cases[] = {
      {0, 0, 60, 0},
      {0, 0, 61, 1},  // leaving rest is strict
      {1, 0, 20, 1},
      {1, 0, 19, 2},  // settling is strict
      {2, 0, 19, 3},
      {5, 0, 0, 6},  // still frames count on
      {2, 0, 20, 1},
      {7, 0, 500, 1},  // movement while settling
      {2, 1, 0, 0},
      {3, 1, 61, 1},                 // reset after a send, then one step
      {1, 1, 0, 2},                  // no reset below send_state
      {INT32_MAX, 0, 0, INT32_MAX},  // the settling count saturates
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "state " << c.state << " lastSend " << c.lastSend << " n " << c.changes);
    MotionDetection md = init_record(20, 60, 10, 0, 0, 0, 0);
    md.state = c.state;
    md.lastSend = c.lastSend;
    md.number_of_changes = c.changes;
    updateState(&md);
    EXPECT_EQ(md.state, c.expected);
  }
}

TEST_F(Detector, SettlesAfterMovementAndCountsOn) {
  md_.min_thr = 10;
  md_.max_thr = 50;
  // Pairs of changes fed and state expected. The first feed only builds the reference. No send is
  // recorded here, so the state climbs past send_state without a reset.
  const int steps[][2] = {{0, 0}, {50, 0}, {51, 1}, {10, 1}, {9, 2}, {0, 3}, {0, 4}, {10, 1}};
  for (const auto& s : steps) {
    feed_changes(s[0]);
    EXPECT_EQ(md_.number_of_changes, s[0]);
    EXPECT_EQ(md_.state, s[1]) << "after " << s[0] << " changes";
  }
}

TEST(Difference, CountsBytesOf255AndAddsToTheField) {
  MotionDetection md = init_record(20, 60, 10, 0, 0, 0, 0);
  Image mask = grey_image(4, 2, {255, 254, 0, 255, 255, 1, 255, 255});
  md.number_of_changes = 10;
  getDifference(&md, mask.get());
  // Five of the eight bytes are exactly 255, added to the 10 already there; 254 and 1 do not
  // count.
  EXPECT_EQ(md.number_of_changes, 15);
  EXPECT_EQ(getNumOfChanges(&md), 15);
  getDifference(&md, nullptr);
  EXPECT_EQ(md.number_of_changes, 15);
}

TEST(Compare, AddsTheChangedPixelsAgainstTheReference) {
  MotionDetection md = init_record(20, 60, 10, 0, 0, 0, 0);
  md.number_of_changes = 4;
  imageCompare(&md, nullptr);  // no reference yet: nothing happens
  EXPECT_EQ(md.number_of_changes, 4);
  EXPECT_EQ(md.frame1, nullptr);
  // release() hands the image to the record, so the test has to free it itself at the end.
  md.frame1 = grey_image(3, 1, {0, 0, 0}).release();
  Image frame = grey_image(3, 1, {36, 35, 200});
  md.number_of_changes = 1;
  imageCompare(&md, frame.get());
  // 36 and 200 count, 35 does not: 1 + 2 = 3. The old count is kept, so a caller wanting a fresh
  // one must zero it first.
  EXPECT_EQ(md.number_of_changes, 3);
  cvFreeImageQM(md.frame1);
}

TEST(Clock, MillisecondsSinceTheEpoch) {
  timeval before, after;
  gettimeofday(&before, nullptr);
  const int64_t t = cTtime();
  gettimeofday(&after, nullptr);
  // Both bounds are cut to whole milliseconds like the value tested, so a call within the same
  // millisecond passes. The cast comes before the multiplication so that the product is made in 64
  // bits.
  EXPECT_GE(t, int64_t(before.tv_sec) * 1000 + before.tv_usec / 1000);
  EXPECT_LE(t, int64_t(after.tv_sec) * 1000 + after.tv_usec / 1000);
}

}  // namespace
