// The dispatch of the vector kernels: this target's levels and their names,
// the level of this CPU, the table of each level, the cap QM_SIMD_MAX sets,
// and the table the library runs. CTest runs this once uncapped and once a
// level (dispatch_test@plain, ...), so that the table is checked under each
// cap as the capped suites run it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "simd/kernel_table.h"
#include "simd/kernels.h"

namespace {

using qm::Kernels;
using qm::SimdLevel;

// This target's levels, lowest first.
const std::vector<std::string> kNames = {
#if QM_SIMD_X86
    "plain",
    "sse2",
    "ssse3",
    "avx2",
#elif QM_SIMD_NEON
    "plain",
    "neon",
#else
    "plain",
#endif
};

TEST(SimdLevels, TheTargetsLevelsByName) {
  ASSERT_EQ(qm::kSimdLevelCount, int(kNames.size()));
  EXPECT_EQ(int(qm::kSimdBest), qm::kSimdLevelCount - 1);
  for (int i = 0; i < qm::kSimdLevelCount; ++i) {
    EXPECT_EQ(qm::simd_level_name(SimdLevel(i)), kNames[size_t(i)]);
    SimdLevel level = SimdLevel(-1);
    EXPECT_TRUE(qm::simd_level_named(kNames[size_t(i)].c_str(), &level)) << kNames[size_t(i)];
    EXPECT_EQ(level, SimdLevel(i));
  }
  // Names are exact, and another target's levels are not this one's.
  for (const char* name : {"", "Plain", "plain ", "avx", "avx512", "sse4", "sse2", "neon"}) {
    if (std::find(kNames.begin(), kNames.end(), name) != kNames.end()) continue;
    SimdLevel level = SimdLevel::kPlain;
    EXPECT_FALSE(qm::simd_level_named(name, &level)) << "'" << name << "'";
  }
}

// The CPU's level from its features; with NEON compiled in, NEON.
TEST(SimdLevels, TheCpusLevel) {
#if QM_SIMD_X86
  const SimdLevel expected = !qm::cpu_has_ssse3() ? SimdLevel::kSse2
                             : qm::cpu_has_avx2() ? SimdLevel::kAvx2
                                                  : SimdLevel::kSsse3;
  EXPECT_EQ(qm::cpu_simd_level(), expected);
#else
  EXPECT_EQ(qm::cpu_simd_level(), qm::kSimdBest);
#endif
#if defined(__ARM_NEON) || defined(__ARM_NEON__)
  EXPECT_EQ(qm::cpu_simd_level(), SimdLevel::kNeon);
  EXPECT_EQ(qm::kernels_for(qm::cpu_simd_level()).refreshCountingChanges,
            qm::refresh_counting_changes_neon);
#endif
}

// Each level's table: its own kernels where it has them, those of the levels
// below elsewhere, never a kernel of a level above.
TEST(SimdLevels, EachLevelsTable) {
  const Kernels plain = {
      {nullptr, qm::half_row1_c, qm::half_row2_c, qm::half_row3_word, qm::half_row4_c},
      qm::refresh_counting_changes_c,
      qm::steady::sum_cells_rows_c,
      qm::steady::mark_changes_c};
  const std::vector<Kernels> expected = {
    plain,
#if QM_SIMD_X86
    {{nullptr, qm::half_row1_sse2, qm::half_row2_sse2, qm::half_row3_word, qm::half_row4_sse2},
     qm::refresh_counting_changes_sse2,
     qm::steady::sum_cells_rows_sse2,
     qm::steady::mark_changes_sse2},
    {{nullptr, qm::half_row1_sse2, qm::half_row2_sse2, qm::half_row3_ssse3, qm::half_row4_sse2},
     qm::refresh_counting_changes_sse2,
     qm::steady::sum_cells_rows_sse2,
     qm::steady::mark_changes_sse2},
    {{nullptr, qm::half_row1_avx2, qm::half_row2_avx2, qm::half_row3_ssse3, qm::half_row4_avx2},
     qm::refresh_counting_changes_sse2,
     qm::steady::sum_cells_rows_avx2,
     qm::steady::mark_changes_sse2},
#elif QM_SIMD_NEON
    {{nullptr, qm::half_row1_neon, qm::half_row2_neon, qm::half_row3_neon, qm::half_row4_neon},
     qm::refresh_counting_changes_neon,
     qm::steady::sum_cells_rows_neon,
     qm::steady::mark_changes_neon},
#endif
  };
  ASSERT_EQ(int(expected.size()), qm::kSimdLevelCount);
  for (int i = 0; i < qm::kSimdLevelCount; ++i) {
    SCOPED_TRACE(kNames[size_t(i)]);
    expect_same_table(qm::kernels_for(SimdLevel(i)), expected[size_t(i)]);
  }
}

// Sets QM_SIMD_MAX for one scope, and puts back what was there.
class CapScope {
 public:
  explicit CapScope(const char* value) {
    if (const char* old = std::getenv("QM_SIMD_MAX")) saved_ = old, had_ = true;
    if (value)
      setenv("QM_SIMD_MAX", value, 1);
    else
      unsetenv("QM_SIMD_MAX");
  }
  ~CapScope() {
    if (had_)
      setenv("QM_SIMD_MAX", saved_.c_str(), 1);
    else
      unsetenv("QM_SIMD_MAX");
  }

 private:
  std::string saved_;
  bool had_ = false;
};

TEST(SimdCap, NamedLevelOrTheBest) {
  {
    CapScope unset(nullptr);
    EXPECT_EQ(qm::simd_level_cap(), qm::kSimdBest);
  }
  {
    CapScope empty("");
    EXPECT_EQ(qm::simd_level_cap(), qm::kSimdBest);
  }
  for (int i = 0; i < qm::kSimdLevelCount; ++i) {
    CapScope cap(kNames[size_t(i)].c_str());
    EXPECT_EQ(qm::simd_level_cap(), SimdLevel(i)) << kNames[size_t(i)];
  }
}

// A cap this build cannot honour ends the process, naming the levels it has,
// rather than running some other level.
TEST(SimdCapDeathTest, AnUnknownNameEndsTheProcess) {
  EXPECT_DEATH(
      {
        setenv("QM_SIMD_MAX", "avx512", 1);
        qm::simd_level_cap();
      },
      "QM_SIMD_MAX=avx512 names no level of this build; its levels: plain");
}

// The table the library runs: the CPU's level under the cap of this run's
// environment, the CPU's best when there is none; the accessors read it.
TEST(Kernels, TheTableTheLibraryRuns) {
  const SimdLevel level = std::min(qm::cpu_simd_level(), qm::simd_level_cap());
  EXPECT_EQ(qm::simd_level(), level);
  const char* cap = std::getenv("QM_SIMD_MAX");
  if (!cap || !*cap) {
    EXPECT_EQ(qm::simd_level(), qm::cpu_simd_level());
  }
  const Kernels& k = qm::kernels();
  expect_same_table(k, qm::kernels_for(level));
  EXPECT_EQ(k.halfRow[0], nullptr);
  for (int unit = 1; unit <= 4; ++unit) EXPECT_EQ(qm::half_row_kernel(unit), k.halfRow[unit]);
  EXPECT_EQ(qm::half_row_kernel(0), nullptr);
  EXPECT_EQ(qm::half_row_kernel(5), nullptr);
  EXPECT_EQ(qm::steady::sum_cells_rows_kernel(), k.sumCellsRows);
  EXPECT_EQ(qm::steady::mark_changes_kernel(), k.markChanges);
}

}  // namespace
