// Half-size output: the byte selections of each format, their sizes, and the
// same bytes in place as into a separate buffer.
#include <random>

#include "test_util.h"

using namespace qmtest;

namespace {

enum Kind { kRgb1, kRgb3, k420, k422 };

void halve(Kind kind, const unsigned char* src, unsigned char* dst, int h, int w) {
  switch (kind) {
    case kRgb1: return cvHalfRGB(src, dst, h, w, 1);
    case kRgb3: return cvHalfRGB(src, dst, h, w, 3);
    case k420: return cvHalfYUV420(src, dst, h, w);
    case k422: return cvHalfYUV422(src, dst, h, w);
  }
}

size_t frame_bytes(Kind kind, int h, int w) {
  switch (kind) {
    case kRgb1: return size_t(w) * h;
    case kRgb3: return size_t(w) * h * 3;
    case k420: return size_t(w) * h * 3 / 2;
    case k422: return size_t(w) * h * 2;
  }
  return 0;
}

// Source byte indices that make up the output, in order.
struct SelectionCase {
  Kind kind;
  int w, h;
  std::vector<int> picks;
};

TEST(Half, ByteSelections) {
  const SelectionCase cases[] = {
      {kRgb1, 2, 2, {0}},
      {kRgb1, 3, 1, {}},  // height 1: no output
      {kRgb3, 5, 4, {0, 1, 2, 6, 7, 8, 30, 31, 32, 36, 37, 38}},
      {k420, 6, 4, {0, 2, 4, 12, 14, 16, 24, 25, 28, 29}},
      // 8 x 6: chroma rows 0 and 2 of its three.
      {k420, 8, 6, {0, 2, 4, 6, 16, 18, 20, 22, 32, 34, 36, 38, 48, 49, 52, 53, 64, 65, 68, 69}},
      // Odd height keeps the last row; 4:2:2 moves whole 4-byte groups.
      {k422, 8, 3, {0, 1, 2, 3, 8, 9, 10, 11, 32, 33, 34, 35, 40, 41, 42, 43}},
      {k422, 6, 2, {0, 1, 2, 3, 8, 9, 10, 11}},
  };
  for (const SelectionCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " " << c.w << "x" << c.h);
    const std::vector<unsigned char> src = ramp(frame_bytes(c.kind, c.h, c.w), 1, 0);
    std::vector<unsigned char> out(src.size(), 0xEE);
    halve(c.kind, src.data(), out.data(), c.h, c.w);
    for (size_t i = 0; i < c.picks.size(); ++i) ASSERT_EQ(out[i], src[c.picks[i]]) << i;
    for (size_t i = c.picks.size(); i < out.size(); ++i) ASSERT_EQ(out[i], 0xEE) << i;
    std::vector<unsigned char> inplace = src;
    halve(c.kind, inplace.data(), inplace.data(), c.h, c.w);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + c.picks.size(), inplace.begin()));
  }
}

TEST(Half, OutputSizesAt640x480) {
  const struct { Kind kind; size_t bytes; } cases[] = {
      {kRgb1, 76800}, {kRgb3, 230400}, {k420, 115200}, {k422, 153600}};
  for (const auto& c : cases) {
    std::vector<unsigned char> src(frame_bytes(c.kind, 480, 640), 1);
    std::vector<unsigned char> out(src.size(), 0);
    halve(c.kind, src.data(), out.data(), 480, 640);
    size_t written = 0;
    while (written < out.size() && out[written] == 1) ++written;
    EXPECT_EQ(written, c.bytes) << c.kind;
  }
}

TEST(Half, InPlaceEqualsSeparateOverManySizes) {
  std::mt19937 rng(7);
  for (Kind kind : {kRgb1, kRgb3, k420, k422}) {
    for (int h = 1; h <= 9; ++h) {
      for (int w = 1; w <= 13; ++w) {
        std::vector<unsigned char> src(frame_bytes(kind, h, w));
        for (auto& b : src) b = static_cast<unsigned char>(rng());
        std::vector<unsigned char> out(src.size(), 0), inplace = src;
        halve(kind, src.data(), out.data(), h, w);
        halve(kind, inplace.data(), inplace.data(), h, w);
        // Compare the bytes the separate call wrote (those it did not write
        // are still 0 there; in place they keep the frame's bytes).
        std::vector<unsigned char> marker(src.size(), 1);
        halve(kind, src.data(), marker.data(), h, w);
        for (size_t i = 0; i < src.size(); ++i)
          if (out[i] != 0 || marker[i] != 1) {
            ASSERT_EQ(out[i], inplace[i]) << kind << " " << w << "x" << h;
          }
      }
    }
  }
}

TEST(Half, WidthOf4kPlus1NeverReadsPastTheFrame) {
  // Exact-size frames: the last chroma pair of 4:2:0 and the last group of
  // 4:2:2 would reach past the end; neutral chroma and the group's first
  // pixel stand in.
  std::vector<unsigned char> nv21 = ramp(5 * 2 * 3 / 2, 1, 1);  // 15 bytes
  cvHalfYUV420(nv21.data(), nv21.data(), 2, 5);
  EXPECT_EQ(std::vector<unsigned char>(nv21.begin(), nv21.begin() + 7),
            (std::vector<unsigned char>{1, 3, 5, 11, 12, 15, 128}));
  std::vector<unsigned char> yuyv = ramp(5 * 1 * 2, 1, 1);  // 10 bytes, one row
  cvHalfYUV422(yuyv.data(), yuyv.data(), 1, 5);
  EXPECT_EQ(std::vector<unsigned char>(yuyv.begin(), yuyv.begin() + 8),
            (std::vector<unsigned char>{1, 2, 3, 4, 9, 10, 9, 10}));
}

TEST(Half, NonPositiveSizesWriteNothing) {
  std::vector<unsigned char> buf(16, 5);
  for (auto [h, w] : {std::pair{0, 4}, std::pair{4, 0}, std::pair{-2, 4}, std::pair{4, -8}}) {
    cvHalfRGB(buf.data(), buf.data(), h, w, 1);
    cvHalfYUV420(buf.data(), buf.data(), h, w);
    cvHalfYUV422(buf.data(), buf.data(), h, w);
  }
  cvHalfRGB(buf.data(), buf.data(), 4, 4, 0);
  EXPECT_EQ(buf, std::vector<unsigned char>(16, 5));
}

}  // namespace
