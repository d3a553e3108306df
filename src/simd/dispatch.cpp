// The one place that picks the kernels: the fastest of each family that this
// CPU runs, decided once.
#include "simd/kernels.h"

namespace qm {
namespace {

Kernels choose_kernels() {
#if QM_SIMD_NEON
  return {{nullptr, half_row1_neon, half_row2_neon, half_row3_neon, half_row4_neon},
          refresh_counting_changes_neon};
#elif QM_SIMD_X86
  Kernels k = {{nullptr, half_row1_sse2, half_row2_sse2, half_row3_word, half_row4_sse2},
               refresh_counting_changes_sse2};
  if (cpu_has_ssse3()) k.halfRow[3] = half_row3_ssse3;
  if (cpu_has_avx2()) {
    k.halfRow[1] = half_row1_avx2;
    k.halfRow[2] = half_row2_avx2;
    k.halfRow[4] = half_row4_avx2;
  }
  return k;
#else
  return {{nullptr, half_row1_c, half_row2_c, half_row3_word, half_row4_c},
          refresh_counting_changes_c};
#endif
}

}  // namespace

const Kernels& kernels() {
  // Chosen on first use, thread-safely; the library keeps no other state.
  static const Kernels chosen = choose_kernels();
  return chosen;
}

}  // namespace qm
