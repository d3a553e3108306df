// The one place that picks the kernels: the fastest of each family at the
// level this process runs, decided once.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "simd/kernels.h"

namespace qm {
namespace {

// The names come from the same list, in the same order, as SimdLevel's enumerators, so a level's
// value is also its index here.
#define QM_SIMD_NAME(name, enumerator) #name,
const char* const kLevelNames[] = {QM_SIMD_LEVELS(QM_SIMD_NAME)};
#undef QM_SIMD_NAME

}  // namespace

const char* simd_level_name(SimdLevel level) { return kLevelNames[int(level)]; }

// The match is exact, case included, and *level is written only on a match: simd_level_cap()
// relies on that to keep its default.
bool simd_level_named(const char* name, SimdLevel* level) {
  for (int i = 0; i < kSimdLevelCount; ++i) {
    if (std::strcmp(name, kLevelNames[i]) == 0) {
      *level = SimdLevel(i);
      return true;
    }
  }
  return false;
}

SimdLevel cpu_simd_level() {
#if QM_SIMD_X86
  // Levels are cumulative: the kAvx2 table still runs half_row3_ssse3, so a CPU without SSSE3
  // stops at kSse2 whatever else it has.
  if (!cpu_has_ssse3()) return SimdLevel::kSse2;
  return cpu_has_avx2() ? SimdLevel::kAvx2 : SimdLevel::kSsse3;
#else
  return kSimdBest;  // NEON is there whenever it is compiled in
#endif
}

SimdLevel simd_level_cap() {
  const char* cap = std::getenv("QM_SIMD_MAX");
  SimdLevel level = kSimdBest;
  if (cap && *cap && !simd_level_named(cap, &level)) {
    std::fprintf(stderr, "QM_SIMD_MAX=%s names no level of this build; its levels:", cap);
    for (const char* name : kLevelNames) std::fprintf(stderr, " %s", name);
    std::fprintf(stderr, "\n");
    std::abort();
  }
  return level;
}

SimdLevel simd_level() {
  // Enumerators ascend, so the minimum is the lower level: an AVX2 CPU capped at ssse3 gives
  // kSsse3, while a cap above the CPU's level changes nothing.
  static const SimdLevel level = std::min(cpu_simd_level(), simd_level_cap());
  return level;
}

Kernels kernels_for(SimdLevel level) {
  // Each block below overwrites entries of this plain table, so the blocks must run from lowest
  // level to highest. Units of 3 bytes keep half_row3_word at kSse2 too.
  Kernels k = {{nullptr, half_row1_c, half_row2_c, half_row3_word, half_row4_c},
               refresh_counting_changes_c,
               steady::sum_cells_rows_c,
               steady::mark_changes_c};
#if QM_SIMD_X86
  if (level >= SimdLevel::kSse2) {
    k.halfRow[1] = half_row1_sse2;
    k.halfRow[2] = half_row2_sse2;
    k.halfRow[4] = half_row4_sse2;
    k.refreshCountingChanges = refresh_counting_changes_sse2;
    k.sumCellsRows = steady::sum_cells_rows_sse2;
    k.markChanges = steady::mark_changes_sse2;
  }
  if (level >= SimdLevel::kSsse3) k.halfRow[3] = half_row3_ssse3;
  // Entries not set here keep their lower kernels: halfRow[3] from SSSE3, refreshCountingChanges
  // and markChanges from SSE2.
  if (level >= SimdLevel::kAvx2) {
    k.halfRow[1] = half_row1_avx2;
    k.halfRow[2] = half_row2_avx2;
    k.halfRow[4] = half_row4_avx2;
    k.sumCellsRows = steady::sum_cells_rows_avx2;
  }
#elif QM_SIMD_NEON
  if (level >= SimdLevel::kNeon) {
    k = {{nullptr, half_row1_neon, half_row2_neon, half_row3_neon, half_row4_neon},
         refresh_counting_changes_neon,
         steady::sum_cells_rows_neon,
         steady::mark_changes_neon};
  }
#else
  (void)level;
#endif
  return k;
}

const Kernels& kernels() {
  // Chosen on first use, thread-safely; the library keeps no other state.
  static const Kernels chosen = kernels_for(simd_level());
  return chosen;
}

}  // namespace qm
