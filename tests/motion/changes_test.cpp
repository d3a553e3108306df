// The changed-pixel counts, the plain one and the vector ones, against the
// model of simd/kernel_models.h, on random bytes and on differences
// straddling the threshold (35 is no change, 36 is). The table that picks
// among them is tested in tests/simd/dispatch_test.cpp.
#include <random>

#include "simd/kernel_models.h"
#include "simd/kernels.h"
#include "test_util.h"

namespace {

struct CounterCase {
  const char* name;
  qm::RefreshKernel refresh;  // counts the changes, refreshing the reference
};

// Every count this target has, the plain one among them.
const CounterCase kCounters[] = {
#if QM_SIMD_X86
    {"sse2", qm::refresh_counting_changes_sse2},
#endif
#if QM_SIMD_NEON
    {"neon", qm::refresh_counting_changes_neon},
#endif
    {"plain", qm::refresh_counting_changes_c},
};

class ChangeCount : public testing::TestWithParam<CounterCase> {};

TEST_P(ChangeCount, TheModelsCount) {
  std::mt19937 rng(3);
  for (int64_t n : {0, 1, 15, 16, 17, 31, 33, 100, 2244, 4096, 70001}) {
    SCOPED_TRACE(n);
    std::vector<unsigned char> a(n), b(n);
    for (int64_t i = 0; i < n; ++i) {
      a[i] = static_cast<unsigned char>(rng());
      // Half the bytes at a difference of 34 to 37 either way, the rest random.
      const int near = 34 + int(rng() % 4);
      b[i] = rng() % 2 ? static_cast<unsigned char>(rng())
                       : static_cast<unsigned char>(a[i] + (rng() % 2 ? near : -near));
    }
    const int64_t expected = kernel_model::changes(a, b);
    // The same count, and the reference then holds the frame.
    std::vector<unsigned char> ref = a;
    ASSERT_EQ(GetParam().refresh(ref.data(), b.data(), n), expected);
    ASSERT_EQ(ref, b);
  }
}

TEST_P(ChangeCount, ThresholdIsStrict) {
  std::vector<unsigned char> a(40, 100), b(40, 100);
  b[0] = 135;  // 35: no change
  b[17] = 64;  // 36 the other way: a change
  b[39] = 136;
  a[20] = 255, b[20] = 0;
  EXPECT_EQ(GetParam().refresh(a.data(), b.data(), 40), 3);
  EXPECT_EQ(a, b);
  EXPECT_EQ(GetParam().refresh(a.data(), b.data(), 40), 0);  // refreshed: nothing changed
}

INSTANTIATE_TEST_SUITE_P(AllCounters, ChangeCount, testing::ValuesIn(kCounters),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
