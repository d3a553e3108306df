// Row cropping, absolute difference and the binary threshold, with their
// error lines and their in-place use.
#include <cmath>
#include <limits>

#include "test_util.h"

using namespace qmtest;

namespace {

// Cutting 3 rows of 4 bytes moves bytes 12 to 39 down to 0. Source and target overlap, so the copy
// has to cope with that. The last 12 bytes keep their old values.
TEST(Cut, InPlaceMovesKeptRowsToTheStart) {
  const auto before = ramp(40, 1, 100);
  Image img = grey_image(4, 10, before);
  cvCutQM(img.get(), img.get(), 3);
  for (int i = 0; i < 28; ++i) EXPECT_EQ(img->imageData[i], before[12 + i]) << i;
  for (int i = 28; i < 40; ++i) EXPECT_EQ(img->imageData[i], before[i]) << i;
}

// For 10 rows, a cut of 10 or 11 would keep nothing and a negative one has no meaning. Each is
// ignored, and the image is not cleared.
TEST(Cut, ZeroCutAndCutsOfAllRowsLeaveTheBuffer) {
  const auto before = ramp(40, 3, 1);
  for (int cut : {0, 10, 11, -1, -100}) {
    SCOPED_TRACE(cut);
    Image img = grey_image(4, 10, before);
    cvCutQM(img.get(), img.get(), cut);
    EXPECT_EQ(bytes_of(img.get()), before);
  }
  cvCutQM(nullptr, nullptr, 1);  // absent images: nothing happens
}

// Rows 2 and 3 of the source, 3 bytes each, land back to back in bytes 0 to 5. At the
// destination's own row length of 5 the second row would start at byte 5 instead of 3. The 14
// bytes after them stay zero.
TEST(Cut, IntoAnotherImagePacksAtTheSourceRowLength) {
  Image src = grey_image(3, 4, ramp(12, 1, 1));
  Image dst = make_image(5, 4, 1, QM_CV_GRAY2GRAY);
  cvCutQM(src.get(), dst.get(), 2);
  const std::vector<unsigned char> packed = {7, 8, 9, 10, 11, 12};
  EXPECT_EQ(bytes_of(dst.get(), 6), packed);
  for (int i = 6; i < 20; ++i) EXPECT_EQ(dst->imageData[i], 0);
}

// The refusal is total: not even the one row that would fit is written.
TEST(Cut, RefusesADestinationTooSmall) {
  Image src = grey_image(4, 4, ramp(16, 1, 1));
  Image dst = make_image(2, 2, 1, QM_CV_GRAY2GRAY);
  cvCutQM(src.get(), dst.get(), 1);  // 12 bytes would not fit in 4
  EXPECT_EQ(bytes_of(dst.get()), std::vector<unsigned char>(4, 0));
}

// The pair 10 and 250 comes in both orders, since a plain byte subtraction would wrap 10 - 250 to
// 16 instead of giving 240. The second call writes over its own first source.
TEST(AbsDiff, BothOrdersAndInPlace) {
  Image a = grey_image(3, 1, {10, 250, 77});
  Image b = grey_image(3, 1, {250, 10, 77});
  Image d = make_image(3, 1, 1, QM_CV_GRAY2GRAY);
  EXPECT_EQ(stdout_of([&] { cvAbsDiffQM(a.get(), b.get(), d.get()); }), "");
  const std::vector<unsigned char> expected = {240, 240, 0};
  EXPECT_EQ(bytes_of(d.get()), expected);
  cvAbsDiffQM(a.get(), b.get(), a.get());
  EXPECT_EQ(bytes_of(a.get()), expected);
}

TEST(AbsDiff, ReportsTheFirstFailingCheckOnly) {
  Image a = make_image(4, 2, 1, QM_CV_GRAY2GRAY);
  Image taller = make_image(4, 3, 1, QM_CV_GRAY2GRAY);
  Image other = make_image(2, 5, 3, QM_CV_RGB2GRAY);
  Image wide = make_image(4, 2, 1, QM_CV_RGB2GRAY);  // same shape, larger buffer
  struct Case {
    const IplImageQM *s1, *s2;
    IplImageQM* d;
    const char* line;
  };
  // The cases fix the order of the checks. The first has a NULL and also two shapes that differ,
  // yet only the NULL is reported. The third has both shape errors, and the one between the
  // sources wins.
  const Case cases[] = {
      {nullptr, taller.get(), other.get(), "qm_error cvAbsDiffQM src1 or src2 or dst is NULL \n"},
      {a.get(), a.get(), nullptr, "qm_error cvAbsDiffQM src1 or src2 or dst is NULL \n"},
      {a.get(), taller.get(), other.get(), "qm_error cvAbsDiffQM src1 src2 shape is different\n"},
      {a.get(), a.get(), other.get(), "qm_error cvAbsDiffQM src1 dst shape is different\n"},
      {a.get(), a.get(), wide.get(), ""},  // imageSize and width are not compared
  };
  for (const Case& c : cases) {
    // Refilled before each call, so that a write into the mismatched destination shows even when
    // the right line was printed.
    std::fill(other->imageData, other->imageData + other->imageSize, 7);
    EXPECT_EQ(stdout_of([&] { cvAbsDiffQM(c.s1, c.s2, c.d); }), c.line);
    for (int i = 0; i < other->imageSize; ++i) ASSERT_EQ(other->imageData[i], 7);
  }
}

TEST(Threshold, StrictlyAboveTheIntegerPartBecomes255) {
  struct Case {
    double threshold;
    int firstSet;  // lowest byte value that becomes 255 (256: none)
  };
  // The fraction is dropped towards zero: 35.9 acts as 35, so 36 is the first value set, and -0.5
  // acts as 0, so 0 itself stays 0. NaN also acts as 0. Thresholds of 1e12 and -1e12 lie outside
  // int, where a plain cast would be undefined, and must act as above and below every byte.
  const Case cases[] = {
      {35.0, 36},   {35.9, 36},  {-0.5, 1},  {-1.0, 0},
      {255.0, 256}, {1e12, 256}, {-1e12, 0}, {std::numeric_limits<double>::quiet_NaN(), 1},
      {0.0, 1},
  };
  // Holds each byte value at the index of the same number, so position v in the output is the
  // answer for value v.
  const auto all = ramp(256);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.threshold);
    Image src = grey_image(16, 16, all);
    Image dst = make_image(16, 16, 1, QM_CV_GRAY2GRAY);
    cvThresholdQM(src.get(), dst.get(), c.threshold, 100.0 /* ignored */, QM_CV_THRESH_BINARY);
    for (int v = 0; v < 256; ++v) ASSERT_EQ(dst->imageData[v], v >= c.firstSet ? 255 : 0) << v;
    // In place, the result must match the separate destination.
    cvThresholdQM(src.get(), src.get(), c.threshold, 255.0, QM_CV_THRESH_BINARY);
    EXPECT_EQ(bytes_of(src.get()), bytes_of(dst.get()));
  }
}

TEST(Threshold, OtherTypesWriteNothingAndAbsentImagesAreReported) {
  Image src = grey_image(4, 1, {0, 100, 200, 255});
  // Four different nonzero values, so that a stray result of 0 or 255 would show.
  Image dst = grey_image(4, 1, {1, 2, 3, 4});
  for (int type :
       {int(QM_CV_THRESH_BINARY_INV), int(QM_CV_THRESH_TRUNC), int(QM_CV_THRESH_OTSU), 99}) {
    EXPECT_EQ(stdout_of([&] { cvThresholdQM(src.get(), dst.get(), 35, 255, type); }), "");
    EXPECT_EQ(bytes_of(dst.get()), (std::vector<unsigned char>{1, 2, 3, 4}));
  }
  EXPECT_EQ(stdout_of([&] { cvThresholdQM(nullptr, dst.get(), 35, 255, 0); }),
            "qm_error cvThresholdQM src or dst is NULL \n");
  EXPECT_EQ(stdout_of([&] { cvThresholdQM(src.get(), nullptr, 35, 255, 0); }),
            "qm_error cvThresholdQM src or dst is NULL \n");
}

// The run is 16 bytes and the destination holds 4. Nothing is written, rather than the part that
// fits.
TEST(Threshold, RefusesADestinationShorterThanTheRun) {
  Image src = grey_image(4, 4, ramp(16, 20));
  Image dst = make_image(2, 2, 1, QM_CV_GRAY2GRAY);
  cvThresholdQM(src.get(), dst.get(), 35, 255, QM_CV_THRESH_BINARY);
  EXPECT_EQ(bytes_of(dst.get()), std::vector<unsigned char>(4, 0));
}

}  // namespace
