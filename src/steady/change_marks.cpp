// The steady detector's change marks: each cell's difference from its
// prediction beyond what noise, a small shift and the tremor explain. Cells
// are at most 4095 (a grey level in sixteenths), so every bound and
// difference fits in 16 bits and the vector kernels run eight cells a step in
// 16-bit lanes, where the plain loop needs 32.
#include <algorithm>
#include <cstdint>

#include "simd/kernels.h"

#if QM_SIMD_X86
#include <emmintrin.h>
#endif
#if QM_SIMD_NEON
#include <arm_neon.h>
#endif

namespace qm {
namespace steady {
namespace {

constexpr int kAllowanceShift = 8;  // shake and tremor in 1/256

// One cell's mark, and whether it counts as a large change.
struct Mark {
  int on, large;
};

Mark mark_cell(const int16_t* c, const int16_t* p, ptrdiff_t st, const ChangeLimits& l) {
  const int v = p[0];
  const int lo = std::min(std::min(std::min(p[-1], p[1]), std::min(p[-st], p[st])), p[0]);
  const int hi = std::max(std::max(std::max(p[-1], p[1]), std::max(p[-st], p[st])), p[0]);
  const int forgiven = ((hi - lo) * l.tremor256) >> kAllowanceShift;
  const int above = v + (((hi - v) * l.shake256) >> kAllowanceShift) + forgiven;
  const int below = v - (((v - lo) * l.shake256) >> kAllowanceShift) - forgiven;
  const int excess = std::max(c[0] - above, below - c[0]);
  return {excess > l.threshold, excess > 4 * l.threshold + (hi - lo)};
}

// Cells [x0, width) of each row, plainly.
ChangeCounts mark_tail_c(const int16_t* cur, const int16_t* pred, const uint8_t* left, int x0,
                         int width, int height, ptrdiff_t stride, const ChangeLimits& l,
                         uint8_t* changed) {
  ChangeCounts n{0, 0};
  for (int y = 0; y < height; ++y)
    for (int x = x0; x < width; ++x) {
      const ptrdiff_t i = y * stride + x;
      const Mark m = mark_cell(cur + i, pred + i, stride, l);
      const int counts = left[i] ? 0 : 1;
      changed[i] = uint8_t(m.on);
      n.changed += m.on & counts;
      n.large += m.large & counts;
    }
  return n;
}

}  // namespace

ChangeCounts mark_changes_c(const int16_t* cur, const int16_t* pred, const uint8_t* left, int width,
                            int height, ptrdiff_t stride, const ChangeLimits& limits,
                            uint8_t* changed) {
  return mark_tail_c(cur, pred, left, 0, width, height, stride, limits, changed);
}

#if QM_SIMD_X86 || QM_SIMD_NEON
namespace {

// Whether the vector kernels' 16-bit lanes take these limits exactly: the
// allowances within one whole (a difference times one in 1/256 is the
// difference itself).
bool lanes_take(const ChangeLimits& l) {
  constexpr int kAllowanceOne = 1 << kAllowanceShift;
  return l.shake256 >= 0 && l.shake256 <= kAllowanceOne && l.tremor256 >= 0 &&
         l.tremor256 <= kAllowanceOne;
}

// The threshold in 16 bits: an excess lies within [-8190, 4095] (a bound
// lies at most a cell's range beyond the neighbours' range), so a threshold
// clamped to [-8192, 4096] splits the excesses as the whole one does, and so
// does four times it, with the range added saturating.
int16_t threshold16(int threshold) { return int16_t(std::clamp(threshold, -8192, 4096)); }

}  // namespace
#endif

#if QM_SIMD_X86
namespace {

__m128i load(const int16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// (d * k) >> 8 for d in [0, 4095] and k in [0, 256]: the high half of
// d * (k << 8) below a whole, d itself at one.
struct Scale {
  __m128i k8;
  bool whole;
  explicit Scale(int k256) : k8(_mm_set1_epi16(int16_t(k256 << 8))), whole(k256 >= 256) {}
  __m128i operator()(__m128i d) const { return whole ? d : _mm_mulhi_epu16(d, k8); }
};

// A lane's count a step: 0 or 1 (from the all-ones of a compare), at most a
// grid's cells over 8 a lane, far below 32767.
int lanes_total(__m128i counts) {
  const __m128i pairs = _mm_madd_epi16(counts, _mm_set1_epi16(1));
  const __m128i half = _mm_add_epi32(pairs, _mm_srli_si128(pairs, 8));
  return _mm_cvtsi128_si32(_mm_add_epi32(half, _mm_srli_si128(half, 4)));
}

}  // namespace

ChangeCounts mark_changes_sse2(const int16_t* cur, const int16_t* pred, const uint8_t* left,
                               int width, int height, ptrdiff_t stride, const ChangeLimits& limits,
                               uint8_t* changed) {
  if (!lanes_take(limits))
    return mark_changes_c(cur, pred, left, width, height, stride, limits, changed);
  const Scale shake(limits.shake256), tremor(limits.tremor256);
  const __m128i zero = _mm_setzero_si128();
  const __m128i threshold = _mm_set1_epi16(threshold16(limits.threshold));
  const __m128i large = _mm_set1_epi16(int16_t(4 * threshold16(limits.threshold)));
  __m128i on = zero, big = zero;  // minus the counts
  const int vectorWidth = width / 8 * 8;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < vectorWidth; x += 8) {
      const ptrdiff_t i = y * stride + x;
      const int16_t* p = pred + i;
      const __m128i v = load(p), l = load(p - 1), r = load(p + 1);
      const __m128i u = load(p - stride), d = load(p + stride);
      const __m128i lo = _mm_min_epi16(_mm_min_epi16(_mm_min_epi16(l, r), _mm_min_epi16(u, d)), v);
      const __m128i hi = _mm_max_epi16(_mm_max_epi16(_mm_max_epi16(l, r), _mm_max_epi16(u, d)), v);
      const __m128i range = _mm_sub_epi16(hi, lo);
      const __m128i forgiven = tremor(range);
      const __m128i above = _mm_add_epi16(_mm_add_epi16(v, shake(_mm_sub_epi16(hi, v))), forgiven);
      const __m128i below = _mm_sub_epi16(_mm_sub_epi16(v, shake(_mm_sub_epi16(v, lo))), forgiven);
      const __m128i c = load(cur + i);
      const __m128i excess = _mm_max_epi16(_mm_sub_epi16(c, above), _mm_sub_epi16(below, c));
      const __m128i marked = _mm_cmpgt_epi16(excess, threshold);
      const __m128i counts = _mm_cmpeq_epi16(
          _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(left + i)), zero),
          zero);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(changed + i),
                       _mm_packs_epi16(_mm_srli_epi16(marked, 15), zero));
      on = _mm_add_epi16(on, _mm_and_si128(marked, counts));
      big = _mm_add_epi16(
          big, _mm_and_si128(_mm_cmpgt_epi16(excess, _mm_adds_epi16(large, range)), counts));
    }
  }
  ChangeCounts n =
      mark_tail_c(cur, pred, left, vectorWidth, width, height, stride, limits, changed);
  n.changed -= lanes_total(on);
  n.large -= lanes_total(big);
  return n;
}
#endif

#if QM_SIMD_NEON
namespace {

// (d * k) >> 8 for d in [0, 4095] and k in [0, 256]: the doubled high half
// of d * (k << 7) below a whole, d itself at one.
struct Scale {
  int16x8_t k7;
  bool whole;
  explicit Scale(int k256)
      : k7(vdupq_n_s16(int16_t(std::min(k256, 255) << 7))), whole(k256 >= 256) {}
  int16x8_t operator()(int16x8_t d) const { return whole ? d : vqdmulhq_s16(d, k7); }
};

int lanes_total(uint16x8_t counts) {
  const uint32x4_t pairs = vpaddlq_u16(counts);
  const uint32x2_t half = vadd_u32(vget_low_u32(pairs), vget_high_u32(pairs));
  return int(vget_lane_u32(vpadd_u32(half, half), 0));
}

}  // namespace

ChangeCounts mark_changes_neon(const int16_t* cur, const int16_t* pred, const uint8_t* left,
                               int width, int height, ptrdiff_t stride, const ChangeLimits& limits,
                               uint8_t* changed) {
  if (!lanes_take(limits))
    return mark_changes_c(cur, pred, left, width, height, stride, limits, changed);
  const Scale shake(limits.shake256), tremor(limits.tremor256);
  const int16x8_t threshold = vdupq_n_s16(threshold16(limits.threshold));
  const int16x8_t large = vdupq_n_s16(int16_t(4 * threshold16(limits.threshold)));
  const uint16x8_t one = vdupq_n_u16(1);
  uint16x8_t on = vdupq_n_u16(0), big = vdupq_n_u16(0);
  const int vectorWidth = width / 8 * 8;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < vectorWidth; x += 8) {
      const ptrdiff_t i = y * stride + x;
      const int16_t* p = pred + i;
      const int16x8_t v = vld1q_s16(p), l = vld1q_s16(p - 1), r = vld1q_s16(p + 1);
      const int16x8_t u = vld1q_s16(p - stride), d = vld1q_s16(p + stride);
      const int16x8_t lo = vminq_s16(vminq_s16(vminq_s16(l, r), vminq_s16(u, d)), v);
      const int16x8_t hi = vmaxq_s16(vmaxq_s16(vmaxq_s16(l, r), vmaxq_s16(u, d)), v);
      const int16x8_t range = vsubq_s16(hi, lo);
      const int16x8_t forgiven = tremor(range);
      const int16x8_t above = vaddq_s16(vaddq_s16(v, shake(vsubq_s16(hi, v))), forgiven);
      const int16x8_t below = vsubq_s16(vsubq_s16(v, shake(vsubq_s16(v, lo))), forgiven);
      const int16x8_t c = vld1q_s16(cur + i);
      const int16x8_t excess = vmaxq_s16(vsubq_s16(c, above), vsubq_s16(below, c));
      const uint16x8_t marked = vandq_u16(vcgtq_s16(excess, threshold), one);
      const uint16x8_t counts = vmovl_u8(vceq_u8(vld1_u8(left + i), vdup_n_u8(0)));
      vst1_u8(changed + i, vmovn_u16(marked));
      on = vaddq_u16(on, vandq_u16(marked, counts));
      big = vaddq_u16(
          big, vandq_u16(vandq_u16(vcgtq_s16(excess, vqaddq_s16(large, range)), one), counts));
    }
  }
  ChangeCounts n =
      mark_tail_c(cur, pred, left, vectorWidth, width, height, stride, limits, changed);
  n.changed += lanes_total(on);
  n.large += lanes_total(big);
  return n;
}
#endif

}  // namespace steady
}  // namespace qm
