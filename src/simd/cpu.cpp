// What an x86 CPU offers beyond SSE2, asked of the CPU itself.
#include "simd/kernels.h"

#if QM_SIMD_X86
namespace qm {

// The features are read afresh if asked before the runtime's constructors.
bool cpu_has_ssse3() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("ssse3");
}

bool cpu_has_avx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

}  // namespace qm
#endif
