// The steady detector's cell sums: each cell's bytes over all the rows a cell
// reads, one cell after the next, while the rows read next are asked from
// memory. A frame fresh from the camera is in no cache: read row after row,
// each row's lines arrive one short burst at a time, while a cell's rows read
// together, with the next cell row already on its way, keep many lines in
// flight at once.
#include <algorithm>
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
namespace steady {
namespace {

constexpr int64_t kLineBytes = 64;

// The lines of the rows ahead, asked for in the order the sums reach their
// cells: up_to(end) asks for each line not yet asked for that holds a byte
// before end (a row's bytes counted from its first cell), the line after
// the last one too when a row does not start on a line. A prefetch never
// faults, wherever it points.
class Ahead {
 public:
  Ahead(const unsigned char* const* rows, int rowCount)
      : rows_(rows), count_(rows ? rowCount : 0) {}
  // kRows: the rows, when known at compile time (0: as constructed).
  template <int kRows = 0>
  void up_to(int64_t end) {
    const int n = kRows && rows_ ? kRows : count_;
    for (; next_ < end + kLineBytes - 1; next_ += kLineBytes)
      for (int k = 0; k < n; ++k) prefetch(rows_[k] + next_);
  }

 private:
  static void prefetch(const unsigned char* p) {
#if defined(__GNUC__)
    __builtin_prefetch(p);
#else
    (void)p;
#endif
  }
  const unsigned char* const* rows_;
  int count_;
  int64_t next_ = 0;
};

// One cell's sum over its rows, plainly: the bytes at `at` onwards in each.
uint32_t cell_sum_c(const unsigned char* const* rows, int rowCount, int64_t at, int span,
                    int step) {
  uint32_t sum = 0;
  for (int k = 0; k < rowCount; ++k) {
    const unsigned char* p = rows[k] + at;
    for (int j = 0; j < span; ++j) sum += p[int64_t(j) * step];
  }
  return sum;
}

// The last byte a cell reads, counted from its first, plus one.
int64_t cell_bytes(int span, int step) { return int64_t(span - 1) * step + 1; }

// A cell of step-1 rows and whole groups of 8 bytes, plainly but a word at
// a time: each group's even and odd bytes added in four 16-bit fields of a
// 64-bit word, as many groups as a field holds (128 rows' groups, two bytes
// of 255 each), then the fields added up. For targets without vector
// kernels, where a byte at a time is the plain loop's cost.
uint32_t cell_sum_words(const unsigned char* const* rows, int rowCount, int64_t at, int span) {
  constexpr uint64_t kEven = 0x00FF00FF00FF00FFull, kPairs = 0x0000FFFF0000FFFFull;
  const int blockBytes = 128 / rowCount * 8;
  uint32_t sum = 0;
  for (int j = 0; j < span;) {
    const int end = std::min(span, j + blockBytes);
    uint64_t fields = 0;
    for (; j < end; j += 8)
      for (int k = 0; k < rowCount; ++k) {
        uint64_t word;
        std::memcpy(&word, rows[k] + at + j, sizeof word);
        fields += (word & kEven) + ((word >> 8) & kEven);
      }
    const uint64_t pairs = (fields & kPairs) + ((fields >> 16) & kPairs);
    sum += uint32_t(pairs) + uint32_t(pairs >> 32);
  }
  return sum;
}

}  // namespace

void sum_cells_rows_c(const unsigned char* const* rows, const unsigned char* const* ahead,
                      int rowCount, int count, int64_t cellStep, int span, int step,
                      uint32_t* sums) {
  Ahead next(ahead, rowCount);
  const bool words = step == 1 && span % 8 == 0 && rowCount >= 1 && rowCount <= 128;
  for (int i = 0; i < count; ++i) {
    const int64_t at = i * cellStep;
    next.up_to(at + cell_bytes(span, step));
    sums[i] = words ? cell_sum_words(rows, rowCount, at, span)
                    : cell_sum_c(rows, rowCount, at, span, step);
  }
}

#if QM_SIMD_X86
namespace {

// The rows' bytes are added in 16-bit lanes and the lanes' pairs then in
// 32 bits by a signed multiply-add, so a lane may hold 32767: 128 bytes of
// 255 at most, one from each row in each group of 8 added.
constexpr int kLaneBytes = 128;

__m128i load8(const unsigned char* p) {
  return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}

// A cell's sum in four 32-bit lanes: its rows' groups of 8 bytes at `at`
// added in 16-bit lanes, as many groups as a lane can hold at a time, those
// lanes then widened. keep masks the lanes of a span shorter than a group.
// kRows, kGroups: the rows and the groups of a span, when known at compile
// time (0: rowCount, span / 8), which leaves no loop inside a cell.
template <int kRows, int kGroups>
__m128i cell_lanes(const unsigned char* const* rows, int rowCount, int64_t at, int span,
                   __m128i keep) {
  static_assert(kRows * kGroups <= kLaneBytes, "a fixed shape fits a lane in one block");
  const __m128i zero = _mm_setzero_si128(), ones = _mm_set1_epi16(1);
  auto add_group = [&](__m128i narrow, int n, int j) {
    for (int k = 0; k < n; ++k)
      narrow = _mm_add_epi16(narrow, _mm_unpacklo_epi8(load8(rows[k] + at + j), zero));
    return narrow;
  };
  if (kRows && kGroups) {
    __m128i narrow = zero;
    for (int j = 0; j < 8 * kGroups; j += 8) narrow = add_group(narrow, kRows, j);
    return _mm_madd_epi16(_mm_and_si128(narrow, keep), ones);
  }
  const int n = kRows ? kRows : rowCount;
  const int blockBytes = kLaneBytes / n * 8;
  __m128i wide = zero;
  for (int j = 0; j < span;) {
    const int end = std::min(span, j + blockBytes);
    __m128i narrow = zero;
    for (; j < end; j += 8) narrow = add_group(narrow, n, j);
    wide = _mm_add_epi32(wide, _mm_madd_epi16(_mm_and_si128(narrow, keep), ones));
  }
  return wide;
}

uint32_t lanes_total(__m128i v) {
  const __m128i half = _mm_add_epi32(v, _mm_srli_si128(v, 8));
  return uint32_t(_mm_cvtsi128_si32(_mm_add_epi32(half, _mm_srli_si128(half, 4))));
}

// Four cells' lanes, a to d, to their four sums.
__m128i four_totals(__m128i a, __m128i b, __m128i c, __m128i d) {
  const __m128i ab = _mm_add_epi32(_mm_unpacklo_epi32(a, b), _mm_unpackhi_epi32(a, b));
  const __m128i cd = _mm_add_epi32(_mm_unpacklo_epi32(c, d), _mm_unpackhi_epi32(c, d));
  return _mm_add_epi32(_mm_unpacklo_epi64(ab, cd), _mm_unpackhi_epi64(ab, cd));
}

// Cells [0, count) of step-1 rows, four at a time; a span shorter than a
// group reads the group's other bytes (the next cell's) and masks them off.
template <int kRows, int kGroups>
void sum_cells_sse2(const unsigned char* const* rowsIn, Ahead* next, int rowCount, int count,
                    int64_t cellStep, int span, uint32_t* sums) {
  // A fixed number of rows kept where the compiler can hold them.
  const unsigned char* fixed[kRows ? kRows : 1];
  if (kRows) std::copy(rowsIn, rowsIn + kRows, fixed);
  const unsigned char* const* rows = kRows ? fixed : rowsIn;
  const __m128i keep = _mm_cmpgt_epi16(_mm_set1_epi16(int16_t(std::min(span, 8))),
                                       _mm_set_epi16(7, 6, 5, 4, 3, 2, 1, 0));
  const int group = std::max(span, 8);
  auto lanes = [&](int i) {
    return cell_lanes<kRows, kGroups>(rows, rowCount, i * cellStep, group, keep);
  };
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    next->up_to<kRows>((i + 3) * cellStep + group);
    const __m128i four = four_totals(lanes(i), lanes(i + 1), lanes(i + 2), lanes(i + 3));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + i), four);
  }
  for (; i < count; ++i) {
    next->up_to<kRows>(i * cellStep + group);
    sums[i] = lanes_total(lanes(i));
  }
}

using CellsSse2 = void (*)(const unsigned char* const* rows, Ahead* next, int rowCount, int count,
                           int64_t cellStep, int span, uint32_t* sums);

// The loop for a shape: the working image's (4 rows) and the guard's (2),
// spans of one to three groups (cells of 8 to 31 pixels), unrolled; any
// other, the general one.
template <int kRows>
CellsSse2 cells_sse2_for(int groups) {
  switch (groups) {
    case 1:
      return sum_cells_sse2<kRows, 1>;
    case 2:
      return sum_cells_sse2<kRows, 2>;
    case 3:
      return sum_cells_sse2<kRows, 3>;
    default:
      return sum_cells_sse2<kRows, 0>;
  }
}

}  // namespace

void sum_cells_rows_sse2(const unsigned char* const* rows, const unsigned char* const* ahead,
                         int rowCount, int count, int64_t cellStep, int span, int step,
                         uint32_t* sums) {
  // A span shorter than a group is read 8 bytes at a time when those bytes
  // reach no further than the next cell's span: every cell but the last.
  const bool shortSpans = span < 8 && cellStep >= span && cellStep + span >= 8;
  if (step != 1 || (span % 8 && !shortSpans) || rowCount < 1 || rowCount > kLaneBytes)
    return sum_cells_rows_c(rows, ahead, rowCount, count, cellStep, span, step, sums);
  Ahead next(ahead, rowCount);
  const int vectorCells = shortSpans ? count - 1 : count;
  const int groups = std::max(span, 8) / 8;
  const CellsSse2 cells = rowCount == 4   ? cells_sse2_for<4>(groups)
                          : rowCount == 2 ? cells_sse2_for<2>(groups)
                                          : sum_cells_sse2<0, 0>;
  cells(rows, &next, rowCount, vectorCells, cellStep, span, sums);
  if (shortSpans && count > 0) {
    next.up_to((count - 1) * cellStep + span);
    sums[count - 1] = cell_sum_c(rows, rowCount, (count - 1) * cellStep, span, 1);
  }
}

namespace {

// A cell of kGroups groups of 8 bytes, 2 or 3, in each of kRows rows: two
// groups at a time widened to 16 lanes of 16 bits in one load, the third
// (if any) to 8, the 16 lanes then folded onto the 8 (at most 3 x 4 bytes
// of 255 a lane) and widened to four sums.
template <int kRows, int kGroups>
__attribute__((target("avx2"))) __m128i cell_lanes_avx2(const unsigned char* const* rows,
                                                        int64_t at) {
  static_assert(kGroups == 2 || kGroups == 3, "two or three groups");
  __m256i pairs = _mm256_setzero_si256();
  __m128i odd = _mm_setzero_si128();
  for (int k = 0; k < kRows; ++k) {
    const unsigned char* p = rows[k] + at;
    pairs = _mm256_add_epi16(
        pairs, _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
    if (kGroups == 3) odd = _mm_add_epi16(odd, _mm_cvtepu8_epi16(load8(p + 16)));
  }
  const __m128i narrow = _mm_add_epi16(
      odd, _mm_add_epi16(_mm256_castsi256_si128(pairs), _mm256_extracti128_si256(pairs, 1)));
  return _mm_madd_epi16(narrow, _mm_set1_epi16(1));
}

template <int kRows, int kGroups>
__attribute__((target("avx2"))) void sum_cells_avx2(const unsigned char* const* rowsIn, Ahead* next,
                                                    int count, int64_t cellStep, uint32_t* sums) {
  const unsigned char* rows[kRows];
  std::copy(rowsIn, rowsIn + kRows, rows);
  constexpr int kSpan = 8 * kGroups;
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    next->up_to<kRows>((i + 3) * cellStep + kSpan);
    const __m128i four = four_totals(cell_lanes_avx2<kRows, kGroups>(rows, i * cellStep),
                                     cell_lanes_avx2<kRows, kGroups>(rows, (i + 1) * cellStep),
                                     cell_lanes_avx2<kRows, kGroups>(rows, (i + 2) * cellStep),
                                     cell_lanes_avx2<kRows, kGroups>(rows, (i + 3) * cellStep));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + i), four);
  }
  for (; i < count; ++i) {
    next->up_to<kRows>(i * cellStep + kSpan);
    sums[i] = lanes_total(cell_lanes_avx2<kRows, kGroups>(rows, i * cellStep));
  }
}

using CellsAvx2 = void (*)(const unsigned char* const* rows, Ahead* next, int count,
                           int64_t cellStep, uint32_t* sums);

template <int kRows>
CellsAvx2 cells_avx2_for(int span) {
  return span == 16 ? sum_cells_avx2<kRows, 2> : span == 24 ? sum_cells_avx2<kRows, 3> : nullptr;
}

}  // namespace

void sum_cells_rows_avx2(const unsigned char* const* rows, const unsigned char* const* ahead,
                         int rowCount, int count, int64_t cellStep, int span, int step,
                         uint32_t* sums) {
  // Spans of two and three groups (cells of 16 to 31 pixels) in the
  // working image's and the guard's rows; the others as SSE2 has them.
  const CellsAvx2 cells = step != 1       ? nullptr
                          : rowCount == 4 ? cells_avx2_for<4>(span)
                          : rowCount == 2 ? cells_avx2_for<2>(span)
                                          : nullptr;
  if (!cells) return sum_cells_rows_sse2(rows, ahead, rowCount, count, cellStep, span, step, sums);
  Ahead next(ahead, rowCount);
  cells(rows, &next, count, cellStep, sums);
}
#endif

#if QM_SIMD_NEON
namespace {

// The rows' bytes are added in unsigned 16-bit lanes and widened pairwise to
// 32 bits: a lane holds 257 bytes of 255.
constexpr int kLaneBytes = 257;

// A cell's sum in four 32-bit lanes: its rows' groups of 8 bytes added in
// 16-bit lanes, as many groups as a lane holds at a time, then widened; keep
// masks the lanes of a span shorter than a group. kRows, kGroups: the rows
// and a span's groups when known at compile time (0: rowCount, span / 8).
template <int kRows, int kGroups>
uint32x4_t cell_lanes(const unsigned char* const* rows, int rowCount, int64_t at, int span,
                      uint16x8_t keep) {
  static_assert(kRows * kGroups <= kLaneBytes, "a fixed shape fits a lane in one block");
  if (kRows && kGroups) {
    uint16x8_t narrow = vdupq_n_u16(0);
    for (int j = 0; j < 8 * kGroups; j += 8)
      for (int k = 0; k < kRows; ++k) narrow = vaddw_u8(narrow, vld1_u8(rows[k] + at + j));
    return vpaddlq_u16(vandq_u16(narrow, keep));
  }
  const int n = kRows ? kRows : rowCount;
  const int blockBytes = kLaneBytes / n * 8;
  uint32x4_t wide = vdupq_n_u32(0);
  for (int j = 0; j < span;) {
    const int end = std::min(span, j + blockBytes);
    uint16x8_t narrow = vdupq_n_u16(0);
    for (; j < end; j += 8)
      for (int k = 0; k < n; ++k) narrow = vaddw_u8(narrow, vld1_u8(rows[k] + at + j));
    wide = vpadalq_u16(wide, vandq_u16(narrow, keep));
  }
  return wide;
}

uint32x2_t lanes_halves(uint32x4_t v) { return vadd_u32(vget_low_u32(v), vget_high_u32(v)); }

// Cells [0, count) of step-1 rows, two sums a store; a span shorter than a
// group reads the group's other bytes (the next cell's) and masks them off.
template <int kRows, int kGroups>
void sum_cells_neon(const unsigned char* const* rowsIn, Ahead* next, int rowCount, int count,
                    int64_t cellStep, int span, uint32_t* sums) {
  const unsigned char* fixed[kRows ? kRows : 1];
  if (kRows) std::copy(rowsIn, rowsIn + kRows, fixed);
  const unsigned char* const* rows = kRows ? fixed : rowsIn;
  static const uint16_t kLane[8] = {0, 1, 2, 3, 4, 5, 6, 7};
  const uint16x8_t keep = vcltq_u16(vld1q_u16(kLane), vdupq_n_u16(uint16_t(std::min(span, 8))));
  const int group = std::max(span, 8);
  int i = 0;
  for (; i + 2 <= count; i += 2) {
    next->up_to<kRows>((i + 1) * cellStep + group);
    const uint32x2_t a =
        lanes_halves(cell_lanes<kRows, kGroups>(rows, rowCount, i * cellStep, group, keep));
    const uint32x2_t b =
        lanes_halves(cell_lanes<kRows, kGroups>(rows, rowCount, (i + 1) * cellStep, group, keep));
    vst1_u32(sums + i, vpadd_u32(a, b));
  }
  if (i < count) {
    next->up_to<kRows>(i * cellStep + group);
    const uint32x2_t a =
        lanes_halves(cell_lanes<kRows, kGroups>(rows, rowCount, i * cellStep, group, keep));
    sums[i] = vget_lane_u32(vpadd_u32(a, a), 0);
  }
}

using CellsNeon = void (*)(const unsigned char* const* rows, Ahead* next, int rowCount, int count,
                           int64_t cellStep, int span, uint32_t* sums);

// The loop for a shape, as SSE2 picks it.
template <int kRows>
CellsNeon cells_neon_for(int groups) {
  switch (groups) {
    case 1:
      return sum_cells_neon<kRows, 1>;
    case 2:
      return sum_cells_neon<kRows, 2>;
    case 3:
      return sum_cells_neon<kRows, 3>;
    default:
      return sum_cells_neon<kRows, 0>;
  }
}

}  // namespace

void sum_cells_rows_neon(const unsigned char* const* rows, const unsigned char* const* ahead,
                         int rowCount, int count, int64_t cellStep, int span, int step,
                         uint32_t* sums) {
  // Short spans as SSE2 reads them: every cell but the last, 8 bytes masked.
  const bool shortSpans = span < 8 && cellStep >= span && cellStep + span >= 8;
  if (step != 1 || (span % 8 && !shortSpans) || rowCount < 1 || rowCount > kLaneBytes)
    return sum_cells_rows_c(rows, ahead, rowCount, count, cellStep, span, step, sums);
  Ahead next(ahead, rowCount);
  const int vectorCells = shortSpans ? count - 1 : count;
  const int groups = std::max(span, 8) / 8;
  const CellsNeon cells = rowCount == 4   ? cells_neon_for<4>(groups)
                          : rowCount == 2 ? cells_neon_for<2>(groups)
                                          : sum_cells_neon<0, 0>;
  cells(rows, &next, rowCount, vectorCells, cellStep, span, sums);
  if (shortSpans && count > 0) {
    next.up_to((count - 1) * cellStep + span);
    sums[count - 1] = cell_sum_c(rows, rowCount, (count - 1) * cellStep, span, 1);
  }
}
#endif

}  // namespace steady
}  // namespace qm
