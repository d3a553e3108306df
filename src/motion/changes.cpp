// Changed-pixel count kernels, plain first, vector beside it: each counts the
// bytes of the new frame that differ from the reference by more than the
// threshold while it leaves the frame's bytes in the reference, in one pass.
#include "motion_detect_c.h"
#include "simd/kernels.h"

#if QM_SIMD_X86
#include <emmintrin.h>
#endif
#if QM_SIMD_NEON
#include <arm_neon.h>
#endif

namespace qm {

int64_t refresh_counting_changes_c(unsigned char* ref, const unsigned char* frame, int64_t n) {
  int64_t count = 0;
  for (int64_t i = 0; i < n; ++i) {
    const int d = int(ref[i]) - int(frame[i]);
    count += d > QM_CHANGE_THRESHOLD || d < -QM_CHANGE_THRESHOLD;
    ref[i] = frame[i];
  }
  return count;
}

#if QM_SIMD_X86
int64_t refresh_counting_changes_sse2(unsigned char* ref, const unsigned char* frame, int64_t n) {
  const __m128i threshold = _mm_set1_epi8(char(QM_CHANGE_THRESHOLD));
  const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi8(1);
  __m128i sums = zero;  // two 64-bit lanes
  int64_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ref + i));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(frame + i));
    // |x - y| from two saturating subtractions; above the threshold when
    // subtracting it still leaves something.
    const __m128i d = _mm_or_si128(_mm_subs_epu8(x, y), _mm_subs_epu8(y, x));
    const __m128i still = _mm_cmpeq_epi8(_mm_subs_epu8(d, threshold), zero);
    sums = _mm_add_epi64(sums, _mm_sad_epu8(_mm_andnot_si128(still, one), zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(ref + i), y);
  }
  alignas(16) int64_t lanes[2];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), sums);
  return lanes[0] + lanes[1] + refresh_counting_changes_c(ref + i, frame + i, n - i);
}
#endif

#if QM_SIMD_NEON
int64_t refresh_counting_changes_neon(unsigned char* ref, const unsigned char* frame, int64_t n) {
  const uint8x16_t threshold = vdupq_n_u8(QM_CHANGE_THRESHOLD);
  uint32x4_t sums = vdupq_n_u32(0);
  int64_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const uint8x16_t y = vld1q_u8(frame + i);
    const uint8x16_t d = vabdq_u8(vld1q_u8(ref + i), y);
    const uint8x16_t changed = vshrq_n_u8(vcgtq_u8(d, threshold), 7);  // 1 or 0
    sums = vpadalq_u16(sums, vpaddlq_u8(changed));
    vst1q_u8(ref + i, y);
  }
  const int64_t vector = int64_t(vgetq_lane_u32(sums, 0)) + vgetq_lane_u32(sums, 1) +
                         vgetq_lane_u32(sums, 2) + vgetq_lane_u32(sums, 3);
  return vector + refresh_counting_changes_c(ref + i, frame + i, n - i);
}
#endif

}  // namespace qm
