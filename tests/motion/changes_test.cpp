// The vector changed-pixel count against the plain one, on random bytes and
// on differences straddling the threshold (35 is no change, 36 is).
#include <random>

#include "motion/changes.h"
#include "test_util.h"

namespace {

using Counter = int64_t (*)(const unsigned char*, const unsigned char*, int64_t);

struct CounterCase {
  const char* name;
  Counter count;
};

const CounterCase kCounters[] = {
    {"chosen", qm::count_changes},
#if QM_CHANGES_SSE2
    {"sse2", qm::count_changes_sse2},
#endif
#if QM_CHANGES_NEON
    {"neon", qm::count_changes_neon},
#endif
};

class ChangeCount : public testing::TestWithParam<CounterCase> {};

TEST_P(ChangeCount, SameAsThePlainCount) {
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
    ASSERT_EQ(GetParam().count(a.data(), b.data(), n), qm::count_changes_c(a.data(), b.data(), n));
  }
}

TEST_P(ChangeCount, ThresholdIsStrict) {
  std::vector<unsigned char> a(40, 100), b(40, 100);
  b[0] = 135;  // 35: no change
  b[17] = 64;  // 36 the other way: a change
  b[39] = 136;
  a[20] = 255, b[20] = 0;
  EXPECT_EQ(GetParam().count(a.data(), b.data(), 40), 3);
}

INSTANTIATE_TEST_SUITE_P(AllCounters, ChangeCount, testing::ValuesIn(kCounters),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
