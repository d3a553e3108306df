// Compiled for the target, never run, when the tests are configured: the
// object carries the names of this target's vector levels as one string,
// which tests/CMakeLists.txt reads to register suites once a level.
#include "simd/kernels.h"

#define QM_SIMD_TAG(name, enumerator) "[" #name "]"
extern const char qm_simd_level_names[] = "QM_SIMD_LEVELS:" QM_SIMD_LEVELS(QM_SIMD_TAG);
