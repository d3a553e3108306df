// Changed-pixel count of one working image against the reference: bytes
// whose absolute difference passes the change threshold (35), counted
// without making the change mask. The plain kernel is the reference; the
// vector one beside it gives the same count, and count_changes is whichever
// the compiler's target allows (SSE2 on x86, NEON on ARM).
#ifndef QM_MOTION_CHANGES_H_
#define QM_MOTION_CHANGES_H_

#include <cstdint>

#include "motion_detect_c.h"

#if defined(__SSE2__)
#define QM_CHANGES_SSE2 1
#endif
#if defined(__ARM_NEON) || defined(__ARM_NEON__)
#define QM_CHANGES_NEON 1
#endif

namespace qm {

constexpr int kChangeThreshold = QM_CHANGE_THRESHOLD;

int64_t count_changes_c(const unsigned char* a, const unsigned char* b, int64_t n);
#if QM_CHANGES_SSE2
int64_t count_changes_sse2(const unsigned char* a, const unsigned char* b, int64_t n);
#endif
#if QM_CHANGES_NEON
int64_t count_changes_neon(const unsigned char* a, const unsigned char* b, int64_t n);
#endif
int64_t count_changes(const unsigned char* a, const unsigned char* b, int64_t n);

}  // namespace qm

#endif  // QM_MOTION_CHANGES_H_
