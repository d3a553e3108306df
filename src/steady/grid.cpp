// The working image of the steady detector: the grid over the frame and the
// cells read from the frame's luma. Only the rows read are touched, and of
// each only the cells' spans.
#include "steady/grid.h"

#include <algorithm>

#include "imgproc/luma.h"
#include "simd/kernels.h"
#include "steady/limits.h"

#if QM_SIMD_X86
#include <emmintrin.h>
#endif
#if QM_SIMD_NEON
#include <arm_neon.h>
#endif

namespace qm {
namespace steady {

void sum_cells_row_c(const unsigned char* row, int count, int64_t cellStep, int span, int step,
                     uint32_t* acc) {
  for (int i = 0; i < count; ++i) {
    const unsigned char* p = row + i * cellStep;
    uint32_t sum = 0;
    for (int j = 0; j < span; ++j) sum += p[int64_t(j) * step];
    acc[i] += sum;
  }
}

#if QM_SIMD_X86
// Two cells at a time: their groups of 8 bytes side by side in one register,
// one sum of absolute differences for both.
void sum_cells_row_sse2(const unsigned char* row, int count, int64_t cellStep, int span, int step,
                        uint32_t* acc) {
  if (step == 1 && span < 8 && cellStep >= span && cellStep + span >= 8 && count > 1) {
    // Spans shorter than a group: 8 bytes read and the first span kept. The
    // bytes past a span are the next cell's, so every cell but the last is
    // read this way, and the last plainly.
    const __m128i keep = _mm_srli_epi64(_mm_set1_epi64x(-1), 64 - 8 * span);
    const __m128i zero = _mm_setzero_si128();
    for (int i = 0; i + 1 < count; ++i) {
      const unsigned char* p = row + i * cellStep;
      const __m128i bytes =
          _mm_and_si128(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), keep);
      acc[i] += uint32_t(_mm_cvtsi128_si32(_mm_sad_epu8(bytes, zero)));
    }
    return sum_cells_row_c(row + (count - 1) * cellStep, 1, cellStep, span, step, acc + count - 1);
  }
  if (step != 1 || span % 8) return sum_cells_row_c(row, count, cellStep, span, step, acc);
  const __m128i zero = _mm_setzero_si128();
  int i = 0;
  for (; i + 1 < count; i += 2) {
    const unsigned char* a = row + i * cellStep;
    const unsigned char* b = a + cellStep;
    __m128i sum = zero;
    for (int j = 0; j < span; j += 8) {
      const __m128i pair =
          _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + j)),
                             _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + j)));
      sum = _mm_add_epi64(sum, _mm_sad_epu8(pair, zero));
    }
    acc[i] += uint32_t(_mm_cvtsi128_si32(sum));
    acc[i + 1] += uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(sum, 8)));
  }
  if (i < count) sum_cells_row_c(row + i * cellStep, 1, cellStep, span, step, acc + i);
}
#endif

#if QM_SIMD_NEON
void sum_cells_row_neon(const unsigned char* row, int count, int64_t cellStep, int span, int step,
                        uint32_t* acc) {
  if (step != 1 || span % 8) return sum_cells_row_c(row, count, cellStep, span, step, acc);
  for (int i = 0; i < count; ++i) {
    const unsigned char* p = row + i * cellStep;
    // Each group's pairs summed to 16 bits, then added into 32-bit lanes:
    // 16-bit lanes would wrap on a span of a thousand bright bytes.
    uint32x2_t sum = vdup_n_u32(0);
    for (int j = 0; j < span; j += 8) sum = vpadal_u16(sum, vpaddl_u8(vld1_u8(p + j)));
    acc[i] += vget_lane_u32(sum, 0) + vget_lane_u32(sum, 1);
  }
}
#endif

namespace {

// Spans of 8 bytes and more are read in whole groups of 8, so that the vector
// kernels need no remainder; the span is centred in its cell.
// At most kMaxSpan pixels of a row are read a cell, so that no sum passes 32
// bits however wide the frame.
constexpr int kMaxSpan = 4096;

int span_for(int cellW, const SteadySettingsQM& s) {
  if (!s.average) return 1;
  return std::min(cellW >= 8 ? cellW / 8 * 8 : cellW, kMaxSpan);
}

// Sums of one channel's cells first..last of one cell row, over rows rows
// from the grid moved by (dx, dy).
void sum_cell_row(const LumaSource& src, const Grid& g, int cy, int first, int last, int dx, int dy,
                  int rows, int channel, uint32_t* acc) {
  const SumCellsRow kernel = sum_cells_row_kernel();
  const int64_t cellStep = int64_t(g.cellW) * src.pixelStep;
  const int64_t x = int64_t(g.x0) + dx + int64_t(first) * g.cellW + g.spanOffset;
  const int64_t start = x * src.pixelStep + src.offset + channel;
  std::fill(acc, acc + (last - first), 0u);
  for (int k = 0; k < rows; ++k) {
    const int64_t y =
        int64_t(g.y0) + dy + int64_t(cy) * g.cellH + (2 * k + 1) * g.cellH / (2 * rows);
    kernel(src.data + y * src.rowStride + start, last - first, cellStep, g.span, src.pixelStep,
           acc);
  }
}

// Cells [first, last) of cell row cy from the moved grid.
void read_cell_row(const LumaSource& src, const Grid& g, int cy, int first, int last, int dx,
                   int dy, int rows, Cell* out) {
  uint32_t sums[3][kMaxPaddedSide];
  const uint32_t n = uint32_t(g.span) * uint32_t(rows);
  // The mean in sixteenths by a multiplication with 2^32 / n, rounded up: the
  // division, within a sixteenth, at a tenth of its cost.
  const uint64_t inverse = (uint64_t(1) << 32) / n + 1;
  auto mean = [&](uint64_t sum) { return Cell(((sum * kCellOne + n / 2) * inverse) >> 32); };
  const int count = last - first;
  if (src.from != LumaFrom::kColour) {
    sum_cell_row(src, g, cy, first, last, dx, dy, rows, 0, sums[0]);
    for (int i = 0; i < count; ++i) out[first + i] = mean(sums[0][i]);
    return;
  }
  // Each of a pixel's three colour bytes summed on its own, then weighted.
  for (int c = 0; c < 3; ++c) sum_cell_row(src, g, cy, first, last, dx, dy, rows, c, sums[c]);
  const uint32_t* r = sums[src.colour.red];
  const uint32_t* gr = sums[src.colour.green];
  const uint32_t* b = sums[src.colour.blue];
  for (int i = 0; i < count; ++i) {
    const uint64_t grey = (uint64_t(r[i]) * kLumaWeightR + uint64_t(gr[i]) * kLumaWeightG +
                           uint64_t(b[i]) * kLumaWeightB) >>
                          16;
    out[first + i] = mean(grey);
  }
}

}  // namespace

Grid grid_for(int width, int height, const SteadySettingsQM& s) {
  Grid g;
  const int longer = std::max(width, height);
  const int side = (longer + s.cells - 1) / s.cells;
  g.width = std::max(1, width / side);
  g.height = std::max(1, height / side);
  g.cellW = std::min(side, width);
  g.cellH = std::min(side, height);
  g.x0 = (width - g.width * g.cellW) / 2;
  g.y0 = (height - g.height * g.cellH) / 2;
  g.span = span_for(g.cellW, s);
  g.spanOffset = (g.cellW - g.span) / 2;
  g.rows = s.average ? std::min(s.cellRows, g.cellH) : 1;
  return g;
}

int max_padded_cells(const SteadySettingsQM& s) { return (s.cells + 2) * (s.cells + 2); }

void read_cells(const LumaSource& src, const Grid& g, Cell* cells) {
  for (int cy = 0; cy < g.height; ++cy)
    read_cell_row(src, g, cy, 0, g.width, 0, 0, g.rows, cells + g.at(0, cy));
}

CellRect read_cells_at(const LumaSource& src, const Grid& g, int width, int height, int dx, int dy,
                       int rows, Cell* cells) {
  rows = std::max(1, std::min(rows, g.cellH));
  // Cells whose pixels all lie in the frame: x0 + dx + c * cellW >= 0 and
  // ... + cellW <= width, and so for rows.
  auto first_in = [](int origin, int cell) {
    return origin >= 0 ? 0 : (-origin + cell - 1) / cell;
  };
  auto end_in = [](int origin, int cell, int size, int count) {
    return size < origin ? 0 : std::min(count, (size - origin) / cell);
  };
  const int ox = g.x0 + dx, oy = g.y0 + dy;
  const int x0 = first_in(ox, g.cellW), x1 = end_in(ox, g.cellW, width, g.width);
  const int y0 = first_in(oy, g.cellH), y1 = end_in(oy, g.cellH, height, g.height);
  for (int cy = y0; cy < y1; ++cy)
    if (x0 < x1) read_cell_row(src, g, cy, x0, x1, dx, dy, rows, cells + g.at(0, cy));
  return {x0, x1, y0, y1};
}

void replicate_border(const Grid& g, Cell* img) {
  const int st = g.stride();
  for (int y = 1; y <= g.height; ++y) {
    img[y * st] = img[y * st + 1];
    img[y * st + g.width + 1] = img[y * st + g.width];
  }
  std::copy(img + st, img + 2 * st, img);
  std::copy(img + g.height * st, img + (g.height + 1) * st, img + (g.height + 1) * st);
}

}  // namespace steady
}  // namespace qm
