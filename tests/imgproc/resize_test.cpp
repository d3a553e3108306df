// Bilinear resize: the worked examples that pin its arithmetic (truncated
// 11-bit weights, position rounded to single precision, the differing column
// and row edge rules), recorded digests of whole outputs, the small-source
// and channel-count choices, refusals, and the two numeric helpers.
#include <cmath>
#include <limits>

#include "test_util.h"

using namespace qmtest;

namespace {

// An image of w x h pixels of n bytes each in a buffer of exactly w*h*n
// bytes, whatever n is.
Image packed_image(int w, int h, int n, const std::vector<unsigned char>& bytes = {}) {
  Image img = make_image(w * n, h, 1, QM_CV_GRAY2GRAY);
  img->width = w;
  img->nChannels = n;
  img->widthStep = w * n;
  std::copy(bytes.begin(), bytes.end(), img->imageData);
  return img;
}

Image resized(const IplImageQM* src, int dw, int dh) {
  Image dst = packed_image(dw, dh, src->nChannels);
  cvResizeQM(src, dst.get(), 0);
  return dst;
}

unsigned char at(const IplImageQM* img, int y, int x, int k = 0) {
  return img->imageData[y * img->widthStep + x * img->nChannels + k];
}

// Bytes of a fixed linear congruential sequence.
std::vector<unsigned char> pattern(size_t n, uint32_t seed) {
  std::vector<unsigned char> v(n);
  for (size_t i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    v[i] = static_cast<unsigned char>(seed >> 16);
  }
  return v;
}

uint32_t fnv1a(const std::vector<unsigned char>& bytes) {
  uint32_t h = 2166136261u;
  for (unsigned char c : bytes) h = (h ^ c) * 16777619u;
  return h;
}

TEST(Resize, DoublingTwoByTwo) {
  Image src = grey_image(2, 2, {0, 100, 200, 40});
  Image dst = resized(src.get(), 4, 4);
  // Columns (2048,0) (1536,512) (512,1536) (2048,0); rows (512,1536)
  // (1536,512) repeated.
  const std::vector<unsigned char> expected = {150, 126, 78, 150, 50, 58, 76, 50,
                                               150, 126, 78, 150, 50, 58, 76, 50};
  EXPECT_EQ(bytes_of(dst.get()), expected);
}

TEST(Resize, HalvingAveragesEachBlockRoundingDown) {
  Image block = grey_image(2, 2, {0, 255, 255, 0});
  EXPECT_EQ(at(resized(block.get(), 1, 1).get(), 0, 0), 127);

  for (int n : {1, 3}) {
    SCOPED_TRACE(n);
    Image src = packed_image(8, 6, n, pattern(8 * 6 * n, 7));
    Image dst = resized(src.get(), 4, 3);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x)
        for (int k = 0; k < n; ++k) {
          const int sum = at(src.get(), 2 * y, 2 * x, k) + at(src.get(), 2 * y, 2 * x + 1, k) +
                          at(src.get(), 2 * y + 1, 2 * x, k) +
                          at(src.get(), 2 * y + 1, 2 * x + 1, k);
          ASSERT_EQ(at(dst.get(), y, x, k), sum / 4) << y << "," << x << "," << k;
        }
  }
}

TEST(Resize, SameSizeRepeatsTheNextToLastRowAndColumn) {
  const int w = 6, h = 5;
  Image src = packed_image(w, h, 3, pattern(w * h * 3, 3));
  Image dst = resized(src.get(), w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int k = 0; k < 3; ++k)
        ASSERT_EQ(at(dst.get(), y, x, k), at(src.get(), std::min(y, h - 2), std::min(x, w - 2), k))
            << y << "," << x;
}

// (a*w + b*(2048-w)) >> 11: what one output sample holds when its two taps
// along one axis are a and b and the other axis contributes one tap alone.
int blend(int a, int b, int w) { return (a * w + b * (2048 - w)) >> 11; }

// Two tap values whose blend changes when the first weight moves from w by
// step: together a probe for w - 1 and one for w + 1 pin w exactly. None
// exists when no pair of bytes can tell the two weights apart; the probe is
// then (0, 0), which both weights blend alike.
std::pair<int, int> probe(int w, int step) {
  for (int a = 255; a > 0; --a)
    for (int b = 255; b > 0; --b)
      if (blend(a, b, w) != blend(a, b, w + step)) return {a, b};
  return {0, 0};
}

struct TapCase {
  const char* name;
  bool rows;                 // the axis resized: rows, or columns
  int srcLength, dstLength;  // along that axis
  int index, first, weight;  // output index, first source index, its weight
};

// Each case resizes one axis of a source that is 3 long across it (kept at
// its size, so across-axis outputs 0 and 1 take one source line each). Line 0
// carries a probe for weight - 1 and line 1 one for weight + 1 at the
// expected source pair; every other byte is 0, so a wrong pair shows too.
TEST(Resize, WeightsAndSourcePairsOfWorkedExamples) {
  const TapCase cases[] = {
      {"width 10 to 3, column 0", false, 10, 3, 0, 1, 1706},  // rounding would give 1707
      {"width 10 to 3, column 1", false, 10, 3, 1, 4, 1024},
      {"width 10 to 3, column 2", false, 10, 3, 2, 7, 341},
      {"height 480 to 50, row 0", true, 480, 50, 0, 4, 1433},
      {"height 480 to 50, row 1", true, 480, 50, 1, 13, 204},
      {"height 480 to 50, row 2", true, 480, 50, 2, 23, 1024},
      // 239.50000000000003 is 239.5 in single precision; kept in double the
      // pair would be (1023, 1025).
      {"height 480 to 29, row 14", true, 480, 29, 14, 239, 1024},
  };
  for (const TapCase& c : cases) {
    SCOPED_TRACE(c.name);
    const int w = c.rows ? 3 : c.srcLength, h = c.rows ? c.srcLength : 3;
    Image src = grey_image(w, h, std::vector<unsigned char>(size_t(w) * h, 0));
    auto put = [&](int along, int across, int v) {
      src->imageData[c.rows ? along * w + across : across * w + along] =
          static_cast<unsigned char>(v);
    };
    const std::pair<int, int> lower = probe(c.weight, -1), upper = probe(c.weight, +1);
    put(c.first, 0, lower.first);
    put(c.first + 1, 0, lower.second);
    put(c.first, 1, upper.first);
    put(c.first + 1, 1, upper.second);

    Image dst = resized(src.get(), c.rows ? 3 : c.dstLength, c.rows ? c.dstLength : 3);
    auto got = [&](int across) {
      return c.rows ? at(dst.get(), c.index, across) : at(dst.get(), across, c.index);
    };
    EXPECT_EQ(got(0), blend(lower.first, lower.second, c.weight));
    EXPECT_EQ(got(1), blend(upper.first, upper.second, c.weight));
  }
}

struct DigestCase {
  int sw, sh, n, dw, dh;
  uint32_t digest;
};

// Whole outputs of a fixed pattern, recorded on x86-64: any target or
// compiler that rounds differently anywhere changes a digest. The cases above
// hold the rules pixel by pixel; these hold every target to the same bytes.
TEST(Resize, SameBytesOnEveryTarget) {
  const DigestCase cases[] = {
      {640, 480, 1, 66, 50, 0x1a54b8a6u}, {640, 480, 3, 213, 160, 0x31b8c14du},
      {10, 7, 3, 23, 17, 0x7e7ca493u},    {33, 21, 1, 32, 20, 0xa2d25205u},
      {7, 5, 4, 7, 5, 0x537f7855u},       {1000, 2, 1, 700, 3, 0x2e340ac8u},
      {300, 2, 1, 600, 2, 0xdf73259du},   {1, 6, 1, 4, 9, 0x58840a01u},
      {6, 1, 3, 5, 3, 0xebbf7ffau},       {1, 1, 2, 3, 2, 0xd3fbe4ddu},
      {5, 480, 1, 3, 29, 0xf932f28cu},
  };
  for (const DigestCase& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.sw << "x" << c.sh << "x" << c.n << " -> " << c.dw << "x" << c.dh);
    Image src = packed_image(c.sw, c.sh, c.n,
                             pattern(size_t(c.sw) * c.sh * c.n, c.sw * 131 + c.sh * 7 + c.n));
    EXPECT_EQ(fnv1a(bytes_of(resized(src.get(), c.dw, c.dh).get())), c.digest);
  }
}

TEST(Resize, InterpolationIsIgnored) {
  Image src = packed_image(9, 7, 3, pattern(9 * 7 * 3, 11));
  const std::vector<unsigned char> bilinear = bytes_of(resized(src.get(), 5, 12).get());
  for (int interpolation : {1, 2, -7, 1 << 30}) {
    Image dst = packed_image(5, 12, 3);
    cvResizeQM(src.get(), dst.get(), interpolation);
    EXPECT_EQ(bytes_of(dst.get()), bilinear) << interpolation;
  }
}

// A source one pixel wide or high has its only column or row stand in for
// the missing neighbour: the same bytes as the source with that column or
// row doubled.
TEST(Resize, NarrowSourcesReplicateTheirOnlyColumnOrRow) {
  const std::vector<unsigned char> column = {0, 200, 37, 90, 255};
  Image narrow = grey_image(1, 5, column);
  std::vector<unsigned char> doubled;
  for (unsigned char v : column) doubled.insert(doubled.end(), {v, v});
  Image wide = grey_image(2, 5, doubled);
  EXPECT_EQ(bytes_of(resized(narrow.get(), 3, 8).get()), bytes_of(resized(wide.get(), 3, 8).get()));

  const std::vector<unsigned char> row = pattern(4 * 3, 5);  // 4 pixels of 3 bytes
  Image flat = packed_image(4, 1, 3, row);
  std::vector<unsigned char> twice = row;
  twice.insert(twice.end(), row.begin(), row.end());
  Image tall = packed_image(4, 2, 3, twice);
  EXPECT_EQ(bytes_of(resized(flat.get(), 7, 3).get()), bytes_of(resized(tall.get(), 7, 3).get()));

  Image dot = grey_image(1, 1, {77});
  EXPECT_EQ(bytes_of(resized(dot.get(), 3, 2).get()), std::vector<unsigned char>(6, 77));
}

TEST(Resize, LeavesBytesBeyondEachDestinationRowAlone) {
  Image src = packed_image(6, 4, 3, pattern(6 * 4 * 3, 9));
  const std::vector<unsigned char> packed = bytes_of(resized(src.get(), 3, 2).get());
  Image dst = packed_image(3 + 2, 2, 3);  // rows of 15 bytes, 9 of them samples
  dst->width = 3;
  std::fill(dst->imageData, dst->imageData + dst->imageSize, 0xEE);
  cvResizeQM(src.get(), dst.get(), 0);
  for (int y = 0; y < 2; ++y)
    for (int i = 0; i < 15; ++i)
      ASSERT_EQ(dst->imageData[y * 15 + i], i < 9 ? packed[y * 9 + i] : 0xEE) << y << "," << i;
}

// The destination is laid out with the source's channel count whatever its
// own says, as long as its buffer holds that; otherwise it receives nothing.
TEST(Resize, DestinationTakesTheSourceChannelCount) {
  Image src = packed_image(6, 4, 3, pattern(6 * 4 * 3, 13));
  const std::vector<unsigned char> colour = bytes_of(resized(src.get(), 4, 3).get());

  Image roomy = packed_image(4, 3, 3);
  roomy->nChannels = 1;
  cvResizeQM(src.get(), roomy.get(), 0);
  EXPECT_EQ(bytes_of(roomy.get()), colour);

  Image grey = make_image(4, 3, 1, QM_CV_GRAY2GRAY);  // 12 bytes, 36 needed
  std::fill(grey->imageData, grey->imageData + grey->imageSize, 0xEE);
  cvResizeQM(src.get(), grey.get(), 0);
  EXPECT_EQ(bytes_of(grey.get()), std::vector<unsigned char>(12, 0xEE));
}

TEST(Resize, RefusesRecordsItCannotWalk) {
  Image src = packed_image(6, 4, 1, pattern(24, 1));
  struct Damage {
    const char* name;
    void (*apply)(IplImageQM* src, IplImageQM* dst);
  };
  const Damage damages[] = {
      {"source buffer short of its rows", [](IplImageQM* s, IplImageQM*) { s->imageSize = 23; }},
      {"source stride past its buffer", [](IplImageQM* s, IplImageQM*) { s->widthStep = 7; }},
      {"source stride negative", [](IplImageQM* s, IplImageQM*) { s->widthStep = -6; }},
      {"source without buffer", [](IplImageQM* s, IplImageQM*) { s->imageData = nullptr; }},
      {"source width 0", [](IplImageQM* s, IplImageQM*) { s->width = 0; }},
      {"source height negative", [](IplImageQM* s, IplImageQM*) { s->height = -1; }},
      {"source channels 0", [](IplImageQM* s, IplImageQM*) { s->nChannels = 0; }},
      {"destination buffer short", [](IplImageQM*, IplImageQM* d) { d->imageSize = 11; }},
      {"destination stride past its buffer", [](IplImageQM*, IplImageQM* d) { d->widthStep = 5; }},
      {"destination stride negative", [](IplImageQM*, IplImageQM* d) { d->widthStep = -4; }},
      {"destination width 0", [](IplImageQM*, IplImageQM* d) { d->width = 0; }},
      {"destination height 0", [](IplImageQM*, IplImageQM* d) { d->height = 0; }},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.name);
    IplImageQM s = *src;
    Image dst = packed_image(4, 3, 1);
    std::fill(dst->imageData, dst->imageData + dst->imageSize, 0xEE);
    IplImageQM t = *dst;
    d.apply(&s, &t);
    cvResizeQM(&s, &t, 0);
    EXPECT_EQ(bytes_of(dst.get()), std::vector<unsigned char>(12, 0xEE));
  }
  Image dst = packed_image(4, 3, 1);
  cvResizeQM(nullptr, dst.get(), 0);
  cvResizeQM(src.get(), nullptr, 0);
  EXPECT_EQ(bytes_of(dst.get()), std::vector<unsigned char>(12, 0));
}

TEST(Resize, SaturateCastShortTruncatesAndSaturates) {
  const struct {
    float v;
    short expected;
  } cases[] = {
      {2047.9f, 2047},
      {-1.5f, -1},
      {40000.0f, 32767},
      {-40000.0f, -32768},
      {32767.5f, 32767},
      {-32768.5f, -32768},
      {0.999f, 0},
      {1e30f, 32767},
      {-std::numeric_limits<float>::infinity(), -32768},
      {std::numeric_limits<float>::quiet_NaN(), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(saturate_cast_short(c.v), c.expected) << c.v;
}

TEST(Resize, FloorRoundsDownAndSaturates) {
  const struct {
    double v;
    int expected;
  } cases[] = {
      {2.5, 2},
      {-2.5, -3},
      {-3.0, -3},
      {0.0, 0},
      {-0.25, -1},
      {2147483647.5, 2147483647},
      {-2147483648.0, -2147483647 - 1},
      {-2147483647.5, -2147483647 - 1},
      {1e300, 2147483647},
      {-2147483648.5, -2147483647 - 1},
      {-std::numeric_limits<double>::infinity(), -2147483647 - 1},
      {std::numeric_limits<double>::quiet_NaN(), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(cvFloorQM(c.v), c.expected) << c.v;
}

}  // namespace
