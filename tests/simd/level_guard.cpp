// Linked into the suites that CTest runs once a vector level, with
// QM_SIMD_MAX naming it (tests/CMakeLists.txt, qm_test_levels). Before the
// first test: a level this CPU lacks ends the run with code 77, which CTest
// reports as skipped rather than as a pass at a lower level; otherwise the
// kernel table the library runs must be exactly that level's.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "simd/kernel_table.h"
#include "simd/kernels.h"

namespace {

class LevelGuard : public testing::Environment {
 public:
  void SetUp() override {
    const char* cap = std::getenv("QM_SIMD_MAX");
    if (!cap || !*cap) return;                         // the CPU's best level
    const qm::SimdLevel level = qm::simd_level_cap();  // ends the process on a name it lacks
    if (level > qm::cpu_simd_level()) {
      std::printf("this CPU lacks %s (it runs up to %s): skipped\n", cap,
                  qm::simd_level_name(qm::cpu_simd_level()));
      std::fflush(stdout);
      std::exit(77);
    }
    std::printf("kernels of level %s\n", cap);
    ASSERT_EQ(qm::simd_level(), level);
    expect_same_table(qm::kernels(), qm::kernels_for(level));
  }
};

[[maybe_unused]] testing::Environment* const kGuard =
    testing::AddGlobalTestEnvironment(new LevelGuard);

}  // namespace
