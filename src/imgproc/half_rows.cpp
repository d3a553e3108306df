// Row kernels of the half-size output: plain versions first, vector versions
// beside them. A vector step loads the 2k units of k kept ones (each kept
// unit and the one it skips) and stores k at or before where it loaded; it
// runs while a whole block is left (j + k <= count), so it never loads past
// the last kept unit's pair, and the plain kernel does the rest.
#include <cstdint>
#include <cstring>

#include "simd/kernels.h"

#if QM_SIMD_X86
#include <immintrin.h>
#endif
#if QM_SIMD_NEON
#include <arm_neon.h>
#endif

namespace qm {

void half_row1_c(const unsigned char* src, unsigned char* dst, int count) {
  for (int j = 0; j < count; ++j) dst[j] = src[2 * j];
}

void half_row2_c(const unsigned char* src, unsigned char* dst, int count) {
  for (int j = 0; j < count; ++j) {
    dst[2 * j] = src[4 * j];
    dst[2 * j + 1] = src[4 * j + 1];
  }
}

void half_row3_c(const unsigned char* src, unsigned char* dst, int count) {
  for (int j = 0; j < count; ++j) {
    dst[3 * j] = src[6 * j];
    dst[3 * j + 1] = src[6 * j + 1];
    dst[3 * j + 2] = src[6 * j + 2];
  }
}

void half_row4_c(const unsigned char* src, unsigned char* dst, int count) {
  for (int j = 0; j < count; ++j)
    for (int k = 0; k < 4; ++k) dst[4 * j + k] = src[8 * j + k];
}

void half_row3_word(const unsigned char* src, unsigned char* dst, int count) {
  // Four bytes a pixel: the fourth lands where the next pixel goes and is
  // overwritten by it. The last pixel is copied alone, so nothing is read or
  // written past the row.
  int j = 0;
  for (; j + 1 < count; ++j) {
    uint32_t v;
    std::memcpy(&v, src + 6 * j, 4);
    std::memcpy(dst + 3 * j, &v, 4);
  }
  if (j < count) half_row3_c(src + 6 * j, dst + 3 * j, count - j);
}

#if QM_SIMD_X86
namespace {
inline __m128i load16(const unsigned char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void store16(unsigned char* p, __m128i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}
}  // namespace

void half_row1_sse2(const unsigned char* src, unsigned char* dst, int count) {
  const __m128i low = _mm_set1_epi16(0x00FF);
  int j = 0;
  for (; j + 16 <= count; j += 16) {
    // The even bytes are the low halves of 16-bit lanes; pack them.
    const __m128i a = _mm_and_si128(load16(src + 2 * j), low);
    const __m128i b = _mm_and_si128(load16(src + 2 * j + 16), low);
    store16(dst + j, _mm_packus_epi16(a, b));
  }
  if (j < count) half_row1_c(src + 2 * j, dst + j, count - j);
}

void half_row2_sse2(const unsigned char* src, unsigned char* dst, int count) {
  int j = 0;
  for (; j + 8 <= count; j += 8) {
    // Even pairs are the low halves of 32-bit lanes: sign-extend them so the
    // signed pack keeps every bit.
    const __m128i a = _mm_srai_epi32(_mm_slli_epi32(load16(src + 4 * j), 16), 16);
    const __m128i b = _mm_srai_epi32(_mm_slli_epi32(load16(src + 4 * j + 16), 16), 16);
    store16(dst + 2 * j, _mm_packs_epi32(a, b));
  }
  if (j < count) half_row2_c(src + 4 * j, dst + 2 * j, count - j);
}

void half_row4_sse2(const unsigned char* src, unsigned char* dst, int count) {
  int j = 0;
  for (; j + 4 <= count; j += 4) {
    // Lanes 0 and 2 of each load into the low half, then join the halves.
    const __m128i a = _mm_shuffle_epi32(load16(src + 8 * j), _MM_SHUFFLE(3, 1, 2, 0));
    const __m128i b = _mm_shuffle_epi32(load16(src + 8 * j + 16), _MM_SHUFFLE(3, 1, 2, 0));
    store16(dst + 4 * j, _mm_unpacklo_epi64(a, b));
  }
  if (j < count) half_row4_c(src + 8 * j, dst + 4 * j, count - j);
}

__attribute__((target("ssse3"))) void half_row3_ssse3(const unsigned char* src, unsigned char* dst,
                                                      int count) {
  // 16 source pixels (48 bytes) give 8: output bytes 0-15 come from the
  // first two loads, bytes 16-23 from the last two.
  const __m128i a0 = _mm_setr_epi8(0, 1, 2, 6, 7, 8, 12, 13, 14, -1, -1, -1, -1, -1, -1, -1);
  const __m128i b0 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, 2, 3, 4, 8, 9, 10, 14);
  const __m128i b1 = _mm_setr_epi8(15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m128i c1 = _mm_setr_epi8(-1, 0, 4, 5, 6, 10, 11, 12, -1, -1, -1, -1, -1, -1, -1, -1);
  int j = 0;
  for (; j + 8 <= count; j += 8) {
    const unsigned char* s = src + 6 * j;
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 32));
    const __m128i lo = _mm_or_si128(_mm_shuffle_epi8(a, a0), _mm_shuffle_epi8(b, b0));
    const __m128i hi = _mm_or_si128(_mm_shuffle_epi8(b, b1), _mm_shuffle_epi8(c, c1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 3 * j), lo);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + 3 * j + 16), hi);
  }
  if (j < count) half_row3_c(src + 6 * j, dst + 3 * j, count - j);
}

// 32 bytes a load. The packs work within 128-bit lanes, so the 64-bit
// quarters come out as a0 b0 a1 b1 and are put back in order.
__attribute__((target("avx2"))) void half_row1_avx2(const unsigned char* src, unsigned char* dst,
                                                    int count) {
  const __m256i low = _mm256_set1_epi16(0x00FF);
  int j = 0;
  for (; j + 32 <= count; j += 32) {
    const __m256i a =
        _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 2 * j)), low);
    const __m256i b = _mm256_and_si256(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 2 * j + 32)), low);
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + j), packed);
  }
  if (j < count) {
    _mm256_zeroupper();  // the SSE tail must not pay for dirty upper halves
    half_row1_sse2(src + 2 * j, dst + j, count - j);
  }
}

__attribute__((target("avx2"))) void half_row2_avx2(const unsigned char* src, unsigned char* dst,
                                                    int count) {
  int j = 0;
  for (; j + 16 <= count; j += 16) {
    const __m256i a = _mm256_srai_epi32(
        _mm256_slli_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 4 * j)), 16),
        16);
    const __m256i b = _mm256_srai_epi32(
        _mm256_slli_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 4 * j + 32)),
                          16),
        16);
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi32(a, b), 0xD8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 2 * j), packed);
  }
  if (j < count) {
    _mm256_zeroupper();  // the SSE tail must not pay for dirty upper halves
    half_row2_sse2(src + 4 * j, dst + 2 * j, count - j);
  }
}

__attribute__((target("avx2"))) void half_row4_avx2(const unsigned char* src, unsigned char* dst,
                                                    int count) {
  int j = 0;
  for (; j + 8 <= count; j += 8) {
    const __m256i a = _mm256_shuffle_epi32(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 8 * j)), _MM_SHUFFLE(3, 1, 2, 0));
    const __m256i b =
        _mm256_shuffle_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 8 * j + 32)),
                             _MM_SHUFFLE(3, 1, 2, 0));
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_unpacklo_epi64(a, b), 0xD8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 4 * j), packed);
  }
  if (j < count) {
    _mm256_zeroupper();  // the SSE tail must not pay for dirty upper halves
    half_row4_sse2(src + 8 * j, dst + 4 * j, count - j);
  }
}
#endif  // QM_SIMD_X86

#if QM_SIMD_NEON
void half_row1_neon(const unsigned char* src, unsigned char* dst, int count) {
  int j = 0;
  for (; j + 16 <= count; j += 16) vst1q_u8(dst + j, vld2q_u8(src + 2 * j).val[0]);
  if (j < count) half_row1_c(src + 2 * j, dst + j, count - j);
}

// Byte loads and stores, so no unit needs its natural alignment.
void half_row2_neon(const unsigned char* src, unsigned char* dst, int count) {
  int j = 0;
  for (; j + 8 <= count; j += 8) {
    const uint16x8_t a = vreinterpretq_u16_u8(vld1q_u8(src + 4 * j));
    const uint16x8_t b = vreinterpretq_u16_u8(vld1q_u8(src + 4 * j + 16));
    vst1q_u8(dst + 2 * j, vreinterpretq_u8_u16(vuzpq_u16(a, b).val[0]));
  }
  if (j < count) half_row2_c(src + 4 * j, dst + 2 * j, count - j);
}

void half_row3_neon(const unsigned char* src, unsigned char* dst, int count) {
  int j = 0;
  for (; j + 16 <= count; j += 16) {
    const uint8x16x3_t p = vld3q_u8(src + 6 * j);
    const uint8x16x3_t q = vld3q_u8(src + 6 * j + 48);
    uint8x16x3_t even;
    for (int k = 0; k < 3; ++k) even.val[k] = vuzpq_u8(p.val[k], q.val[k]).val[0];
    vst3q_u8(dst + 3 * j, even);
  }
  if (j < count) half_row3_c(src + 6 * j, dst + 3 * j, count - j);
}

void half_row4_neon(const unsigned char* src, unsigned char* dst, int count) {
  int j = 0;
  for (; j + 4 <= count; j += 4) {
    const uint32x4_t a = vreinterpretq_u32_u8(vld1q_u8(src + 8 * j));
    const uint32x4_t b = vreinterpretq_u32_u8(vld1q_u8(src + 8 * j + 16));
    vst1q_u8(dst + 4 * j, vreinterpretq_u8_u32(vuzpq_u32(a, b).val[0]));
  }
  if (j < count) half_row4_c(src + 8 * j, dst + 4 * j, count - j);
}
#endif  // QM_SIMD_NEON

}  // namespace qm
