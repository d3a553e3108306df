// Changed-pixel count kernels: plain first, vector beside it. Each comes in
// two forms from one body: counting only, and counting while it leaves the
// new frame's bytes in the reference (the detector's steady state, one pass).
#include "motion_detect_c.h"
#include "simd/kernels.h"

#if QM_SIMD_X86
#include <emmintrin.h>
#endif
#if QM_SIMD_NEON
#include <arm_neon.h>
#endif

namespace qm {
namespace {

// Counts the bytes of b that differ from a by more than the threshold; with
// kRefresh, a[i] = b[i] as it goes.
template <bool kRefresh>
int64_t count_plain(unsigned char* a, const unsigned char* b, int64_t n) {
  int64_t count = 0;
  for (int64_t i = 0; i < n; ++i) {
    const int d = int(a[i]) - int(b[i]);
    count += d > QM_CHANGE_THRESHOLD || d < -QM_CHANGE_THRESHOLD;
    if (kRefresh) a[i] = b[i];
  }
  return count;
}

#if QM_SIMD_X86
template <bool kRefresh>
int64_t count_sse2(unsigned char* a, const unsigned char* b, int64_t n) {
  const __m128i threshold = _mm_set1_epi8(char(QM_CHANGE_THRESHOLD));
  const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi8(1);
  __m128i sums = zero;  // two 64-bit lanes
  int64_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    // |x - y| from two saturating subtractions; above the threshold when
    // subtracting it still leaves something.
    const __m128i d = _mm_or_si128(_mm_subs_epu8(x, y), _mm_subs_epu8(y, x));
    const __m128i still = _mm_cmpeq_epi8(_mm_subs_epu8(d, threshold), zero);
    sums = _mm_add_epi64(sums, _mm_sad_epu8(_mm_andnot_si128(still, one), zero));
    if (kRefresh) _mm_storeu_si128(reinterpret_cast<__m128i*>(a + i), y);
  }
  alignas(16) int64_t lanes[2];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), sums);
  return lanes[0] + lanes[1] + count_plain<kRefresh>(a + i, b + i, n - i);
}
#endif

#if QM_SIMD_NEON
template <bool kRefresh>
int64_t count_neon(unsigned char* a, const unsigned char* b, int64_t n) {
  const uint8x16_t threshold = vdupq_n_u8(QM_CHANGE_THRESHOLD);
  uint32x4_t sums = vdupq_n_u32(0);
  int64_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const uint8x16_t y = vld1q_u8(b + i);
    const uint8x16_t d = vabdq_u8(vld1q_u8(a + i), y);
    const uint8x16_t changed = vshrq_n_u8(vcgtq_u8(d, threshold), 7);  // 1 or 0
    sums = vpadalq_u16(sums, vpaddlq_u8(changed));
    if (kRefresh) vst1q_u8(a + i, y);
  }
  const int64_t vector = int64_t(vgetq_lane_u32(sums, 0)) + vgetq_lane_u32(sums, 1) +
                         vgetq_lane_u32(sums, 2) + vgetq_lane_u32(sums, 3);
  return vector + count_plain<kRefresh>(a + i, b + i, n - i);
}
#endif

}  // namespace

// The counting forms only read a: the one body serves both.
int64_t count_changes_c(const unsigned char* a, const unsigned char* b, int64_t n) {
  return count_plain<false>(const_cast<unsigned char*>(a), b, n);
}
int64_t refresh_counting_changes_c(unsigned char* ref, const unsigned char* frame, int64_t n) {
  return count_plain<true>(ref, frame, n);
}

#if QM_SIMD_X86
int64_t count_changes_sse2(const unsigned char* a, const unsigned char* b, int64_t n) {
  return count_sse2<false>(const_cast<unsigned char*>(a), b, n);
}
int64_t refresh_counting_changes_sse2(unsigned char* ref, const unsigned char* frame, int64_t n) {
  return count_sse2<true>(ref, frame, n);
}
#endif

#if QM_SIMD_NEON
int64_t count_changes_neon(const unsigned char* a, const unsigned char* b, int64_t n) {
  return count_neon<false>(const_cast<unsigned char*>(a), b, n);
}
int64_t refresh_counting_changes_neon(unsigned char* ref, const unsigned char* frame, int64_t n) {
  return count_neon<true>(ref, frame, n);
}
#endif

}  // namespace qm
