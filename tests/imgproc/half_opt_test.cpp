// The vector half-size kernels against the plain ones, and the three halving
// operations against a byte-by-byte model of their selections: the same
// bytes in place and into a separate buffer, with buffers cut to the exact
// length so that AddressSanitizer sees any read or write past them.
#include <random>

#include "half_model.h"
#include "simd/kernels.h"
#include "test_util.h"

using namespace qmtest;

namespace {

using Kernel = void (*)(const unsigned char*, unsigned char*, int);

// One row of the kernel table. A kernel copies count units, taking every second one from the
// source, and is judged against the plain kernel of the same unit.
struct KernelCase {
  const char* name;
  // Bytes that move together: with unit 3, source bytes 0-2 and 6-8 are kept and 3-5 skipped.
  int unit;
  Kernel kernel;
  bool (*runs)();  // whether this CPU has what the kernel needs
};

// Stands in for a CPU check, so that the test can call runs() on every row without a null test.
bool always() { return true; }

// The chosen rows hold whatever half_row_kernel picks on this machine; the others name a kernel
// directly, so those not picked are compared too. The kernel pointers are fetched at start-up, but
// runs() is asked only inside the test.
const KernelCase kKernels[] = {
    {"chosen1", 1, qm::half_row_kernel(1), always},
    {"chosen2", 2, qm::half_row_kernel(2), always},
    {"chosen3", 3, qm::half_row_kernel(3), always},
    {"chosen4", 4, qm::half_row_kernel(4), always},
    {"row3_word", 3, qm::half_row3_word, always},
#if QM_SIMD_X86
    {"row1_sse2", 1, qm::half_row1_sse2, always},
    {"row2_sse2", 2, qm::half_row2_sse2, always},
    {"row4_sse2", 4, qm::half_row4_sse2, always},
#endif
#if QM_SIMD_X86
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

// Units other than 1, 2 and 3 fall to the 4-byte kernel, so a table row with a new unit needs its
// own case here.
Kernel plain_kernel(int unit) {
  switch (unit) {
    case 1: return qm::half_row1_c;
    case 2: return qm::half_row2_c;
    case 3: return qm::half_row3_c;
    default: return qm::half_row4_c;
  }
}

// The generator is taken by reference so that successive calls continue its sequence; a copy would
// give each buffer the same leading bytes.
std::vector<unsigned char> random_bytes(std::mt19937& rng, size_t n) {
  std::vector<unsigned char> v(n);
  for (auto& b : v) b = static_cast<unsigned char>(rng());
  return v;
}

class HalfKernel : public testing::TestWithParam<KernelCase> {};

TEST_P(HalfKernel, SameBytesAsThePlainKernel) {
  const KernelCase& k = GetParam();
  // This must come before the kernel is called: running instructions the CPU lacks would end the
  // whole test program.
  if (!k.runs()) GTEST_SKIP() << "this CPU lacks what " << k.name << " needs";
  // A fixed seed makes a failing count repeatable.
  std::mt19937 rng(k.unit);
  std::vector<int> counts;
  // Every count up to 80 runs the kernels through many lengths of leftover after their vector
  // blocks; the larger ones straddle 128 and add long rows.
  for (int c = 1; c <= 80; ++c) counts.push_back(c);
  for (int c : {127, 128, 129, 960, 1001}) counts.push_back(c);
  for (int count : counts) {
    SCOPED_TRACE(testing::Message() << k.name << " count " << count);
    // The source ends with the last kept unit, the destination with the
    // last unit written.
    const std::vector<unsigned char> src = random_bytes(rng, size_t(2 * count - 1) * k.unit);
    // The destination is exact as well: count 2 with unit 3 reads 9 bytes and writes 6.
    std::vector<unsigned char> expected(size_t(count) * k.unit), out(expected.size());
    plain_kernel(k.unit)(src.data(), expected.data(), count);
    k.kernel(src.data(), out.data(), count);
    ASSERT_EQ(out, expected);

    // In place, and with the destination any distance before the source.
    for (size_t gap : {size_t(0), size_t(1), size_t(7), size_t(33)}) {
      // Source and destination overlap here. Unit i is written at i * unit and read from gap + 2 *
      // i * unit, so a kernel that stores further than it has loaded would destroy source bytes it
      // still needs.
      std::vector<unsigned char> buffer(gap + src.size());
      std::copy(src.begin(), src.end(), buffer.begin() + gap);
      k.kernel(buffer.data() + gap, buffer.data(), count);
      ASSERT_TRUE(std::equal(expected.begin(), expected.end(), buffer.begin())) << "gap " << gap;
    }
  }
}

// The name becomes part of the test name, so it must be unique in the table and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(AllKernels, HalfKernel, testing::ValuesIn(kKernels),
                         [](const auto& info) { return std::string(info.param.name); });

// Height comes before width, as in the operations themselves. Any kind other than 1, 3 and 420 is
// taken as 4:2:2.
void halve(int kind, const unsigned char* src, unsigned char* dst, int h, int w) {
  switch (kind) {
    case 1: return cvHalfRGB(src, dst, h, w, 1);
    case 3: return cvHalfRGB(src, dst, h, w, 3);
    case 420: return cvHalfYUV420(src, dst, h, w);
    default: return cvHalfYUV422(src, dst, h, w);
  }
}

// The 4:2:0 size multiplies before it halves, so odd sizes truncate once: 5 x 3 gives 45 / 2 = 22
// bytes.
size_t frame_bytes(int kind, int h, int w) {
  switch (kind) {
    case 1: return size_t(w) * h;
    case 3: return size_t(w) * h * 3;
    case 420: return size_t(w) * h * 3 / 2;
    default: return size_t(w) * h * 2;
  }
}

TEST(HalfPlanes, MatchTheByteModelInPlaceAndSeparate) {
  std::mt19937 rng(11);
  std::vector<std::pair<int, int>> sizes;  // (w, h)
  // Small widths and heights cover odd and even sizes and rows too short for a vector block; the
  // list below adds camera sizes and their odd neighbours.
  for (int w = 1; w <= 37; ++w)
    for (int h = 1; h <= 7; ++h) sizes.push_back({w, h});
  for (auto wh : {std::pair{640, 480}, std::pair{641, 481}, std::pair{1922, 1081},
                  std::pair{1923, 3}, std::pair{65, 2}})
    sizes.push_back(wh);
  for (int kind : {1, 3, 420, 422}) {
    for (auto [w, h] : sizes) {
      SCOPED_TRACE(testing::Message() << "kind " << kind << " " << w << "x" << h);
      const std::vector<unsigned char> src = random_bytes(rng, frame_bytes(kind, h, w));
      const std::vector<unsigned char> expected = half_model(kind, src.data(), h, w);
      // The tail comparison below starts at src.begin() + expected.size(), which is valid only if
      // the output is no longer than the frame.
      ASSERT_LE(expected.size(), src.size());

      // The output can be empty, as for one channel at height 1, and then nothing may be written.
      std::vector<unsigned char> out(expected.size());
      halve(kind, src.data(), out.data(), h, w);
      ASSERT_EQ(out, expected);

      std::vector<unsigned char> inplace = src;
      // Source and destination are the same buffer, so each row must be read before the shrinking
      // output overwrites it. A 6 x 4 frame of 4:2:0 has 36 bytes, of which the first 10 become
      // output.
      halve(kind, inplace.data(), inplace.data(), h, w);
      ASSERT_TRUE(std::equal(expected.begin(), expected.end(), inplace.begin()));
      ASSERT_TRUE(std::equal(src.begin() + expected.size(), src.end(),
                             inplace.begin() + expected.size()));  // the rest untouched
    }
  }
}

}  // namespace
