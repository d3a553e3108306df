// The guard's fine image in one pass: for each cell row, its rows added byte
// by byte into 16-bit sums (a loop the compiler vectorises), a stretch of
// whole cells at a time, then each cell's span of those sums added up. Every
// byte of the rows read is read once, in order.
#include "steady/fine_image.h"

#include <algorithm>
#include <cstring>

#include "imgproc/luma.h"
#include "steady/limits.h"

namespace qm {
namespace steady {
namespace {

// A row's sums are kept for this many bytes at a time: a stretch of whole
// cells, on the stack, in the first level of the caches.
constexpr int kStretchBytes = 2048;
constexpr int kCacheLine = 64;
// A cell reads at most this many pixels across, so that its sum of
// kFineRows rows of three channels stays within 32 bits.
constexpr int kMaxFineSpan = 4096;
static_assert(kFineRows * 255 <= UINT16_MAX, "the rows of a cell add up in 16 bits");

// acc[j] = the sum of rows[k][j] over k < count, j < n: four rows a pass,
// so that the sums go to memory once per four rows. Loops the compiler
// vectorises; kept out of line, where their pointers are known apart.
__attribute__((noinline)) void add_rows(const unsigned char* const* rows, int count, int n,
                                        uint16_t* __restrict acc) {
  std::memset(acc, 0, sizeof(uint16_t) * size_t(n));
  int k = 0;
  for (; k + 4 <= count; k += 4) {
    const unsigned char* __restrict a = rows[k];
    const unsigned char* __restrict b = rows[k + 1];
    const unsigned char* __restrict c = rows[k + 2];
    const unsigned char* __restrict d = rows[k + 3];
    for (int j = 0; j < n; ++j) acc[j] = uint16_t(acc[j] + a[j] + b[j] + c[j] + d[j]);
  }
  for (; k < count; ++k) {
    const unsigned char* __restrict a = rows[k];
    for (int j = 0; j < n; ++j) acc[j] = uint16_t(acc[j] + a[j]);
  }
}

// The sum of span values step apart from at.
uint32_t add_span(const uint16_t* at, int span, int step) {
  uint32_t sum = 0;
  for (int j = 0; j < span; ++j) sum += at[j * step];
  return sum;
}

// Grey cells of span adjacent bytes each (a luma plane, cells read whole):
// each cell's sum of its span of the row's sums, span known when compiled.
template <int kSpan>
void grey_cells(const uint16_t* acc, int cells, float perPixel, float* out) {
  for (int c = 0; c < cells; ++c) {
    uint32_t sum = 0;
    for (int j = 0; j < kSpan; ++j) sum += acc[c * kSpan + j];
    out[c] = float(sum) * perPixel;
  }
}

using GreyCells = void (*)(const uint16_t*, int, float, float*);

// The grey_cells of a span up to 16 pixels, else NULL.
GreyCells grey_cells_of(int span) {
  static const GreyCells kBySpan[] = {
      nullptr,        grey_cells<1>,  grey_cells<2>,  grey_cells<3>,  grey_cells<4>,
      grey_cells<5>,  grey_cells<6>,  grey_cells<7>,  grey_cells<8>,  grey_cells<9>,
      grey_cells<10>, grey_cells<11>, grey_cells<12>, grey_cells<13>, grey_cells<14>,
      grey_cells<15>, grey_cells<16>};
  return span >= 1 && span <= 16 ? kBySpan[span] : nullptr;
}

// Sums of one channel of a cell too wide for a stretch, straight from its
// rows.
uint32_t add_cell(const LumaSource& src, const int64_t* rowStart, int rows, int64_t at, int span) {
  uint32_t sum = 0;
  for (int k = 0; k < rows; ++k) {
    const unsigned char* p = src.data + rowStart[k] + at;
    for (int j = 0; j < span; ++j) sum += p[int64_t(j) * src.pixelStep];
  }
  return sum;
}

// The grey of a cell's channel sums, as the working image takes it.
uint64_t grey_of(const LumaSource& src, const uint32_t sums[3]) {
  if (src.from != LumaFrom::kColour) return sums[0];
  const uint32_t r = sums[src.colour.red], b = sums[src.colour.blue];
  return (uint64_t(r) * kLumaWeightR + uint64_t(sums[src.colour.green]) * kLumaWeightG +
          uint64_t(b) * kLumaWeightB) >>
         16;
}

}  // namespace

// Each value with its neighbours, [1 2 1] / 4 each way, edges repeated, in
// place: one row of the horizontal pass kept for the vertical one.
void smooth_fine_image(float* v, int w, int h) {
  float above[kMaxCells], here[kMaxCells];
  auto across = [&](const float* in, float* out) {
    for (int x = 0; x < w; ++x)
      out[x] = 0.25f * (in[std::max(x - 1, 0)] + 2 * in[x] + in[std::min(x + 1, w - 1)]);
  };
  across(v, above);
  for (int y = 0; y < h; ++y) {
    float below[kMaxCells];
    across(v + y * w, here);
    if (y + 1 < h)
      across(v + (y + 1) * w, below);
    else
      std::copy(here, here + w, below);
    for (int x = 0; x < w; ++x) v[y * w + x] = 0.25f * (above[x] + 2 * here[x] + below[x]);
    std::copy(here, here + w, above);
  }
}

Grid fine_grid(int width, int height, const SteadySettingsQM& s) {
  SteadySettingsQM fine = s;
  fine.cells = std::min(2 * s.cells, kMaxCells);
  fine.average = 1;
  Grid g = grid_for(width, height, fine);
  g.span = std::min(g.cellW, kMaxFineSpan);
  g.spanOffset = (g.cellW - g.span) / 2;
  g.rows = std::min(g.cellH, kFineRows);
  return g;
}

int max_fine_cells(const SteadySettingsQM& s) {
  const int side = std::min(2 * s.cells, kMaxCells);
  return side * side;
}

int max_padded_fine_cells(const SteadySettingsQM& s) {
  const int side = std::min(2 * s.cells, kMaxCells) + 2;
  return side * side;
}

void read_fine_image(const LumaSource& src, const Grid& g, float* levels) {
  const int step = src.pixelStep;
  const int channels = src.from == LumaFrom::kColour ? 3 : 1;
  const int cellBytes = g.cellW * step;
  const float perPixel = 1.0f / float(g.span * g.rows);
  // Whole cells a stretch: a cell too wide for one is read on its own.
  const int cellsPerStretch = std::max(1, kStretchBytes / cellBytes);
  const bool wide = cellBytes > kStretchBytes;
  int64_t rowStart[kFineRows];
  uint16_t acc[kStretchBytes];
  // A luma plane's whole cells: their sums straight from the row's.
  const GreyCells whole = step == 1 && channels == 1 && g.span == g.cellW && src.offset == 0
                              ? grey_cells_of(g.span)
                              : nullptr;
  auto row_start = [&](int cy, int k) {
    const int64_t y = int64_t(g.y0) + int64_t(cy) * g.cellH + (2 * k + 1) * g.cellH / (2 * g.rows);
    return y * src.rowStride;
  };
  const int64_t firstByte = int64_t(g.x0) * step, rowBytes = int64_t(g.width) * cellBytes;
  for (int cy = 0; cy < g.height; ++cy) {
    for (int k = 0; k < g.rows; ++k) rowStart[k] = row_start(cy, k);
    // The next cell row's rows asked for while this one is summed: a frame
    // just written by the camera is in no cache, and short rows read a few
    // at a time are too short for the hardware to guess.
    if (cy + 1 < g.height)
      for (int k = 0; k < g.rows; ++k) {
        const unsigned char* next = src.data + row_start(cy + 1, k) + firstByte;
        for (int64_t b = 0; b < rowBytes; b += kCacheLine) __builtin_prefetch(next + b);
      }
    float* out = levels + int64_t(cy) * g.width;
    for (int c0 = 0; c0 < g.width; c0 += cellsPerStretch) {
      const int c1 = std::min(g.width, c0 + cellsPerStretch);
      const int64_t start = (int64_t(g.x0) + int64_t(c0) * g.cellW) * step;
      const int n = (c1 - c0) * cellBytes;
      if (!wide) {
        const unsigned char* rows[kFineRows];
        for (int k = 0; k < g.rows; ++k) rows[k] = src.data + rowStart[k] + start;
        add_rows(rows, g.rows, n, acc);
        if (whole) {
          whole(acc, c1 - c0, perPixel, out + c0);
          continue;
        }
      }
      for (int c = c0; c < c1; ++c) {
        uint32_t sums[3] = {};
        const int64_t at = int64_t(c - c0) * cellBytes + int64_t(g.spanOffset) * step + src.offset;
        for (int ch = 0; ch < channels; ++ch)
          sums[ch] = wide ? add_cell(src, rowStart, g.rows, start + at + ch, g.span)
                          : add_span(acc + at + ch, g.span, step);
        out[c] = float(grey_of(src, sums)) * perPixel;
      }
    }
  }
}

}  // namespace steady
}  // namespace qm
