// Half-size output: the byte selections of each format and their sizes, the
// three halving operations against the byte model of half_model.h in place
// and into a separate buffer, and the row kernels beneath them, each one (the
// plain ones too) against the row model of simd/kernel_models.h. Buffers are
// cut to the exact length so that AddressSanitizer sees any read or write
// past them.
#include <random>

#include "half_model.h"
#include "simd/kernel_models.h"
#include "simd/kernels.h"
#include "test_util.h"

using namespace qmtest;

namespace {

// Kinds as half_model.h names them: 1 and 3 cvHalfRGB with that channel
// count, 420 cvHalfYUV420, 422 cvHalfYUV422.
constexpr int kKinds[] = {1, 3, 420, 422};

void halve(int kind, const unsigned char* src, unsigned char* dst, int h, int w) {
  switch (kind) {
    case 1:
      return cvHalfRGB(src, dst, h, w, 1);
    case 3:
      return cvHalfRGB(src, dst, h, w, 3);
    case 420:
      return cvHalfYUV420(src, dst, h, w);
    default:
      return cvHalfYUV422(src, dst, h, w);
  }
}

size_t frame_bytes(int kind, int h, int w) {
  switch (kind) {
    case 1:
      return size_t(w) * h;
    case 3:
      return size_t(w) * h * 3;
    case 420:
      return size_t(w) * h * 3 / 2;
    default:
      return size_t(w) * h * 2;
  }
}

std::vector<unsigned char> random_bytes(std::mt19937& rng, size_t n) {
  std::vector<unsigned char> v(n);
  for (auto& b : v) b = static_cast<unsigned char>(rng());
  return v;
}

// Source byte indices that make up the output, in order, worked out by hand:
// they hold the model to the formats as well as the operations.
struct SelectionCase {
  int kind;
  int w, h;
  std::vector<int> picks;
};

TEST(Half, ByteSelections) {
  const SelectionCase cases[] = {
      {1, 2, 2, {0}},
      {1, 3, 1, {}},  // height 1: no output
      {3, 5, 4, {0, 1, 2, 6, 7, 8, 30, 31, 32, 36, 37, 38}},
      {420, 6, 4, {0, 2, 4, 12, 14, 16, 24, 25, 28, 29}},
      // 8 x 6: chroma rows 0 and 2 of its three.
      {420, 8, 6, {0, 2, 4, 6, 16, 18, 20, 22, 32, 34, 36, 38, 48, 49, 52, 53, 64, 65, 68, 69}},
      // Odd height keeps the last row; 4:2:2 moves whole 4-byte groups.
      {422, 8, 3, {0, 1, 2, 3, 8, 9, 10, 11, 32, 33, 34, 35, 40, 41, 42, 43}},
      {422, 6, 2, {0, 1, 2, 3, 8, 9, 10, 11}},
  };
  for (const SelectionCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " " << c.w << "x" << c.h);
    const std::vector<unsigned char> src = ramp(frame_bytes(c.kind, c.h, c.w), 1, 0);
    std::vector<unsigned char> picked;
    for (int i : c.picks) picked.push_back(src[i]);
    EXPECT_EQ(half_model(c.kind, src.data(), c.h, c.w), picked);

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
  const struct {
    int kind;
    size_t bytes;
  } cases[] = {{1, 76800}, {3, 230400}, {420, 115200}, {422, 153600}};
  for (const auto& c : cases) {
    std::vector<unsigned char> src(frame_bytes(c.kind, 480, 640), 1);
    std::vector<unsigned char> out(src.size(), 0);
    halve(c.kind, src.data(), out.data(), 480, 640);
    size_t written = 0;
    while (written < out.size() && out[written] == 1) ++written;
    EXPECT_EQ(written, c.bytes) << c.kind;
    EXPECT_EQ(half_model(c.kind, src.data(), 480, 640).size(), c.bytes) << c.kind;
  }
}

// Every small size (odd and even, one pixel wide or high) and camera sizes:
// the bytes the model gives, into a buffer of exactly that length and in
// place, where the rest of the frame stays as it was.
TEST(Half, MatchesTheByteModelInPlaceAndSeparate) {
  std::mt19937 rng(11);
  std::vector<std::pair<int, int>> sizes;  // (w, h)
  for (int w = 1; w <= 37; ++w)
    for (int h = 1; h <= 9; ++h) sizes.push_back({w, h});
  for (auto wh : {std::pair{640, 480}, std::pair{641, 481}, std::pair{1922, 1081},
                  std::pair{1923, 3}, std::pair{65, 2}})
    sizes.push_back(wh);
  for (int kind : kKinds) {
    for (auto [w, h] : sizes) {
      SCOPED_TRACE(testing::Message() << "kind " << kind << " " << w << "x" << h);
      const std::vector<unsigned char> src = random_bytes(rng, frame_bytes(kind, h, w));
      const std::vector<unsigned char> expected = half_model(kind, src.data(), h, w);
      ASSERT_LE(expected.size(), src.size());

      std::vector<unsigned char> out(expected.size());
      halve(kind, src.data(), out.data(), h, w);
      ASSERT_EQ(out, expected);

      std::vector<unsigned char> inplace = src;
      halve(kind, inplace.data(), inplace.data(), h, w);
      ASSERT_EQ(inplace, half_model_in_place(kind, src, h, w));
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

// ---- Row kernels ------------------------------------------------------------
// The kernels this build has. The vector ones exist per target; this table
// and the header above are the only places that name them.

using Kernel = void (*)(const unsigned char*, unsigned char*, int);

struct KernelCase {
  const char* name;
  int unit;
  Kernel kernel;
  bool (*runs)();  // whether this CPU has what the kernel needs
};

bool always() { return true; }

const KernelCase kKernels[] = {
    {"row1_c", 1, qm::half_row1_c, always},
    {"row2_c", 2, qm::half_row2_c, always},
    {"row3_c", 3, qm::half_row3_c, always},
    {"row4_c", 4, qm::half_row4_c, always},
    {"chosen1", 1, qm::half_row_kernel(1), always},
    {"chosen2", 2, qm::half_row_kernel(2), always},
    {"chosen3", 3, qm::half_row_kernel(3), always},
    {"chosen4", 4, qm::half_row_kernel(4), always},
    {"row3_word", 3, qm::half_row3_word, always},
#if QM_SIMD_X86
    {"row1_sse2", 1, qm::half_row1_sse2, always},
    {"row2_sse2", 2, qm::half_row2_sse2, always},
    {"row4_sse2", 4, qm::half_row4_sse2, always},
    {"row3_ssse3", 3, qm::half_row3_ssse3, qm::cpu_has_ssse3},
    {"row1_avx2", 1, qm::half_row1_avx2, qm::cpu_has_avx2},
    {"row2_avx2", 2, qm::half_row2_avx2, qm::cpu_has_avx2},
    {"row4_avx2", 4, qm::half_row4_avx2, qm::cpu_has_avx2},
#endif
#if QM_SIMD_NEON
    {"row1_neon", 1, qm::half_row1_neon, always},
    {"row2_neon", 2, qm::half_row2_neon, always},
    {"row3_neon", 3, qm::half_row3_neon, always},
    {"row4_neon", 4, qm::half_row4_neon, always},
#endif
};

class HalfKernel : public testing::TestWithParam<KernelCase> {};

TEST_P(HalfKernel, TheModelsBytes) {
  const KernelCase& k = GetParam();
  if (!k.runs()) GTEST_SKIP() << "this CPU lacks what " << k.name << " needs";
  ASSERT_NE(k.kernel, nullptr);
  std::mt19937 rng(k.unit);
  std::vector<int> counts;
  for (int c = 1; c <= 80; ++c) counts.push_back(c);
  for (int c : {127, 128, 129, 960, 1001}) counts.push_back(c);
  for (int count : counts) {
    SCOPED_TRACE(testing::Message() << k.name << " count " << count);
    // The source ends with the unit the last kept one skips, the
    // destination with the last unit written.
    const std::vector<unsigned char> src = random_bytes(rng, size_t(2 * count) * k.unit);
    const std::vector<unsigned char> expected = kernel_model::half_row(src, k.unit, count);
    std::vector<unsigned char> out(expected.size());
    k.kernel(src.data(), out.data(), count);
    ASSERT_EQ(out, expected);

    // In place, and with the destination any distance before the source.
    for (size_t gap : {size_t(0), size_t(1), size_t(7), size_t(33)}) {
      std::vector<unsigned char> buffer(gap + src.size());
      std::copy(src.begin(), src.end(), buffer.begin() + gap);
      k.kernel(buffer.data() + gap, buffer.data(), count);
      ASSERT_TRUE(std::equal(expected.begin(), expected.end(), buffer.begin())) << "gap " << gap;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(AllKernels, HalfKernel, testing::ValuesIn(kKernels),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
