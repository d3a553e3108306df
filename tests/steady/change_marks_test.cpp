// The steady detector's change marks: the plain kernel, the one the machine
// runs (mark_changes_kernel) and each vector kernel of this target mark and
// count the cells of the model (tests/simd/kernel_models.h) for grids of
// every width about a vector step, allowances from none to a whole (and
// beyond, which the vector kernels hand on), thresholds up to the cells'
// range and past it, on print-like and on random cells.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "simd/kernel_models.h"
#include "simd/kernels.h"

namespace {

using qm::steady::MarkChanges;

struct KernelCase {
  const char* name;
  MarkChanges kernel;
};

const KernelCase kKernels[] = {
    {"plain", qm::steady::mark_changes_c},
    {"chosen", qm::steady::mark_changes_kernel()},
#if QM_SIMD_X86
    {"sse2", qm::steady::mark_changes_sse2},
#endif
#if QM_SIMD_NEON
    {"neon", qm::steady::mark_changes_neon},
#endif
};

struct Images {
  int width, height;
  std::vector<int16_t> cur, pred;
  std::vector<uint8_t> left;
};

// Padded images: pred of paper (3200) and print, or of any cell value (0 to
// 4095), cur pred with noise and some cells far off, a few cells left out
// (0xFF, as busy blocks mark them).
Images images(int width, int height, bool random, std::mt19937& rng) {
  Images im{width, height, {}, {}, {}};
  const size_t n = size_t(width + 2) * size_t(height + 2);
  im.cur.resize(n);
  im.pred.resize(n);
  im.left.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const int print = rng() % 4 ? 3200 : int(rng() % 3000);
    im.pred[i] = int16_t(random ? int(rng() % 4096) : print);
    const int noise = int(rng() % 97) - 48, far = rng() % 16 ? 0 : int(rng() % 4096) - 2048;
    im.cur[i] = int16_t(std::clamp(im.pred[i] + noise + far, 0, 4095));
    im.left[i] = rng() % 8 ? 0 : 0xFF;
  }
  return im;
}

void expect_model_marks(MarkChanges kernel, const Images& im, const qm::steady::ChangeLimits& l) {
  const int stride = im.width + 2;
  const size_t first = size_t(stride + 1);
  std::vector<uint8_t> changed(im.cur.size(), 0);
  const qm::steady::ChangeCounts n =
      kernel(im.cur.data() + first, im.pred.data() + first, im.left.data() + first, im.width,
             im.height, stride, l, changed.data() + first);
  const kernel_model::ChangeMarks want = kernel_model::change_marks(
      im.cur, im.pred, im.left, im.width, im.height, l.shake256, l.tremor256, l.threshold);
  const std::string what = std::to_string(im.width) + " x " + std::to_string(im.height) +
                           ", shake " + std::to_string(l.shake256) + ", tremor " +
                           std::to_string(l.tremor256) + ", threshold " +
                           std::to_string(l.threshold);
  EXPECT_EQ(changed, want.changed) << what;
  EXPECT_EQ(n.changed, want.counted) << what;
  EXPECT_EQ(n.large, want.large) << what;
}

class SteadyChangeMarks : public testing::TestWithParam<KernelCase> {};

// Widths below, at and about the vector step of 8 and the shipped grids
// (64 x 48, 66 x 50), the allowances the settings give (shake 0 to 100 % is
// 0 to 256, the tremor at most a whole) and the shipped ones, and beyond.
TEST_P(SteadyChangeMarks, TheModelsMarksAndCounts) {
  std::mt19937 rng(5);
  const int sizes[][2] = {{1, 1}, {7, 3}, {8, 2}, {9, 5}, {16, 4}, {23, 3}, {64, 48}, {66, 50}};
  const int allowances[] = {0, 1, 77, 128, 255, 256, 300};
  for (const auto& size : sizes)
    for (bool random : {false, true}) {
      const Images im = images(size[0], size[1], random, rng);
      for (int shake : allowances)
        for (int tremor : allowances)
          expect_model_marks(GetParam().kernel, im, {shake, tremor, 40});
    }
}

// Thresholds from below the least excess to past the largest, the large
// changes' limit with them (four thresholds and the range); whole
// allowances on random cells reach the least excesses.
TEST_P(SteadyChangeMarks, TheModelsMarksAtEveryThreshold) {
  std::mt19937 rng(9);
  const Images quiet = images(64, 48, false, rng), wild = images(17, 9, true, rng);
  for (int threshold : {-20000, -8191, -5000, -1, 0, 1, 12, 40, 1000, 2047, 4095, 4096, 9000})
    for (const Images* im : {&quiet, &wild}) {
      expect_model_marks(GetParam().kernel, *im, {77, 12, threshold});
      expect_model_marks(GetParam().kernel, *im, {256, 256, threshold});
    }
}

INSTANTIATE_TEST_SUITE_P(AllKernels, SteadyChangeMarks, testing::ValuesIn(kKernels),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
