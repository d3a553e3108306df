// Erosion over the five-pixel cross with wrap-around: the worked cases in and
// out of place, passes, the in-place rule of new and old neighbour values on
// every shape down to one pixel, and refusals.
#include <random>

#include "test_util.h"

using namespace qmtest;

namespace {

using Bytes = std::vector<unsigned char>;

// A w x h image of 200 with a 10 at (y, x).
Bytes spot(int w, int h, int y, int x) {
  Bytes b(size_t(w) * h, 200);
  b[y * w + x] = 10;
  return b;
}

// The grid from rows of 0 (stays 200) and 1 (becomes 10).
Bytes marks(const std::vector<int>& ones) {
  Bytes b;
  for (int v : ones) b.push_back(v ? 10 : 200);
  return b;
}

struct ErodeCase {
  const char* name;
  int w, h;
  Bytes in;
  bool inPlace;
  int iterations;
  Bytes expected;
};

TEST(Erode, WorkedCases) {
  // The grids read as grids.
  // clang-format off
  const ErodeCase cases[] = {
      {"1x1 out of place", 1, 1, {42}, false, 1, {42}},
      {"1x1 in place", 1, 1, {42}, true, 4, {42}},
      {"3x3 centre, out of place", 3, 3, spot(3, 3, 1, 1), false, 1,
       marks({0, 1, 0,
              1, 1, 1,
              0, 1, 0})},
      {"4x4 corner, out of place: wraps to the far column and row", 4, 4, spot(4, 4, 0, 0),
       false, 1,
       marks({1, 1, 0, 1,
              1, 0, 0, 0,
              0, 0, 0, 0,
              1, 0, 0, 0})},
      {"4x4 corner, in place: spreads through visited pixels", 4, 4, spot(4, 4, 0, 0), true, 1,
       Bytes(16, 10)},
      {"3x3 centre, in place: (0, 0) is visited before any change", 3, 3, spot(3, 3, 1, 1), true,
       1,
       marks({0, 1, 1,
              1, 1, 1,
              1, 1, 1})},
      {"3x3 centre, in place, two passes", 3, 3, spot(3, 3, 1, 1), true, 2, Bytes(9, 10)},
      {"3 passes out of place are one", 3, 3, spot(3, 3, 1, 1), false, 3,
       marks({0, 1, 0,
              1, 1, 1,
              0, 1, 0})},
  };
  // clang-format on
  for (const ErodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    Image src = grey_image(c.w, c.h, c.in);
    Image dst = make_image(c.w, c.h, 1, QM_CV_GRAY2GRAY);
    IplImageQM* out = c.inPlace ? src.get() : dst.get();
    cvErodeQM(src.get(), out, 3, c.iterations);
    EXPECT_EQ(bytes_of(out), c.expected);
    if (!c.inPlace) {
      EXPECT_EQ(bytes_of(src.get()), c.in);
    }
  }
}

TEST(Erode, NoPassForIterationsBelowOneAndMIsIgnored) {
  Image src = grey_image(3, 3, spot(3, 3, 1, 1));
  for (int iterations : {0, -1}) {
    Image dst = grey_image(3, 3, Bytes(9, 77));
    cvErodeQM(src.get(), dst.get(), 0, iterations);
    EXPECT_EQ(bytes_of(dst.get()), Bytes(9, 77));
    cvErodeQM(src.get(), src.get(), 0, iterations);
    EXPECT_EQ(bytes_of(src.get()), spot(3, 3, 1, 1));
  }
  Image reference = make_image(3, 3, 1, QM_CV_GRAY2GRAY);
  cvErodeQM(src.get(), reference.get(), 0, 1);
  for (int m : {-5, 1, 3, 1 << 20}) {
    Image dst = make_image(3, 3, 1, QM_CV_GRAY2GRAY);
    cvErodeQM(src.get(), dst.get(), m, 1);
    EXPECT_EQ(bytes_of(dst.get()), bytes_of(reference.get())) << m;
  }
}

// One pass by the rule as stated: each neighbour contributes its value from
// after this pass when it comes earlier in row-major order, from before it
// otherwise; the centre, and a wrapped neighbour that is the pixel itself,
// always from before.
Bytes model_pass(const Bytes& before, int w, int h, bool inPlace) {
  Bytes after = before;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int self = y * w + x;
      auto value = [&](int yy, int xx) {
        const int i = yy * w + xx;
        return inPlace && i < self ? after[i] : before[i];
      };
      unsigned char v = before[self];
      v = std::min(v, value(y == 0 ? h - 1 : y - 1, x));
      v = std::min(v, value(y == h - 1 ? 0 : y + 1, x));
      v = std::min(v, value(y, x == 0 ? w - 1 : x - 1));
      v = std::min(v, value(y, x == w - 1 ? 0 : x + 1));
      after[self] = v;
    }
  return after;
}

TEST(Erode, FollowsTheNewAndOldNeighbourRuleOnEveryShape) {
  std::mt19937 rng(5);
  for (int h = 1; h <= 5; ++h)
    for (int w = 1; w <= 6; ++w)
      for (bool inPlace : {false, true}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h << (inPlace ? " in place" : ""));
        Bytes in(size_t(w) * h);
        for (auto& b : in) b = static_cast<unsigned char>(rng());
        Image src = grey_image(w, h, in);
        Image dst = make_image(w, h, 1, QM_CV_GRAY2GRAY);
        IplImageQM* out = inPlace ? src.get() : dst.get();
        cvErodeQM(src.get(), out, 0, 2);
        Bytes expected = model_pass(in, w, h, inPlace);
        if (inPlace) expected = model_pass(expected, w, h, true);
        ASSERT_EQ(bytes_of(out), expected);
      }
}

// W*H bytes with rows W bytes apart, whatever the channel count and whatever
// dst says of its own shape.
TEST(Erode, WorksOnTheFirstWTimesHBytesOfTheBuffers) {
  Image src = make_image(3, 3, 3, QM_CV_RGB2GRAY);  // 27 bytes and more
  std::fill(src->imageData, src->imageData + src->imageSize, 200);
  src->imageData[4] = 10;
  Image wide = make_image(30, 1, 1, QM_CV_GRAY2GRAY);
  std::fill(wide->imageData, wide->imageData + 30, 99);
  wide->width = 1;  // only its buffer counts
  cvErodeQM(src.get(), wide.get(), 0, 1);
  const Bytes expected = marks({0, 1, 0, 1, 1, 1, 0, 1, 0});
  EXPECT_EQ(bytes_of(wide.get(), 9), expected);
  EXPECT_EQ(Bytes(wide->imageData + 9, wide->imageData + 30), Bytes(21, 99));
}

TEST(Erode, RefusesAbsentImagesAndShortBuffers) {
  Image src = grey_image(4, 4, spot(4, 4, 0, 0));
  Image dst = grey_image(4, 4, Bytes(16, 77));
  cvErodeQM(nullptr, dst.get(), 0, 1);
  cvErodeQM(src.get(), nullptr, 0, 1);
  cvErodeQM(nullptr, nullptr, 0, 1);
  EXPECT_EQ(bytes_of(dst.get()), Bytes(16, 77));

  IplImageQM shortSrc = *src;
  shortSrc.imageSize = 15;
  cvErodeQM(&shortSrc, dst.get(), 0, 1);
  IplImageQM shortDst = *dst;
  shortDst.imageSize = 15;
  cvErodeQM(src.get(), &shortDst, 0, 1);
  IplImageQM noBuffer = *dst;
  noBuffer.imageData = nullptr;
  cvErodeQM(src.get(), &noBuffer, 0, 1);
  EXPECT_EQ(bytes_of(dst.get()), Bytes(16, 77));

  IplImageQM huge = *src;
  huge.width = 1 << 16;
  huge.height = 1 << 16;  // W*H beyond 32 bits
  cvErodeQM(&huge, dst.get(), 0, 1);
  EXPECT_EQ(bytes_of(dst.get()), Bytes(16, 77));
  EXPECT_EQ(bytes_of(src.get()), spot(4, 4, 0, 0));
}

}  // namespace
