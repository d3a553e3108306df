// The working image of the steady detector: the grid over the frame and the
// cells read from the frame's luma. Only the rows read are touched, and of
// each only the cells' spans.
#include "steady/grid.h"

#include <algorithm>

#include "imgproc/luma.h"
#include "simd/kernels.h"
#include "steady/limits.h"

namespace qm {
namespace steady {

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

// The rows rows of cell row cy from the grid moved by (dx, dy), each at the
// first byte of cell first's span in one channel.
void cell_rows(const LumaSource& src, const Grid& g, int cy, int first, int dx, int dy, int rows,
               int channel, const unsigned char** out) {
  const int64_t x = int64_t(g.x0) + dx + int64_t(first) * g.cellW + g.spanOffset;
  const int64_t start = x * src.pixelStep + src.offset + channel;
  for (int k = 0; k < rows; ++k) {
    const int64_t y =
        int64_t(g.y0) + dy + int64_t(cy) * g.cellH + (2 * k + 1) * g.cellH / (2 * rows);
    out[k] = src.data + y * src.rowStride + start;
  }
}

// Sums of one channel's cells first..last of one cell row, over rows rows
// from the grid moved by (dx, dy); the next cell row's lines asked for on
// the way when `ahead`.
void sum_cell_row(const LumaSource& src, const Grid& g, int cy, int first, int last, int dx, int dy,
                  int rows, bool ahead, int channel, uint32_t* acc) {
  const unsigned char* now[kMaxCellRows];
  const unsigned char* next[kMaxCellRows];
  cell_rows(src, g, cy, first, dx, dy, rows, channel, now);
  if (ahead) cell_rows(src, g, cy + 1, first, dx, dy, rows, channel, next);
  sum_cells_rows_kernel()(now, ahead ? next : nullptr, rows, last - first,
                          int64_t(g.cellW) * src.pixelStep, g.span, src.pixelStep, acc);
}

// The means of count luma sums of n bytes each, as read_cell_row's mean
// takes them: below n = 2 in 64 bits; from n = 2 on the reciprocal and a
// sum in sixteenths (at most 4096 x 32 bytes of 255, times 16: below 2^29)
// both fit 32 bits, and their product is one the compiler takes in vector
// lanes.
void means(const uint32_t* sums, int count, uint32_t n, uint64_t inverse, Cell* out) {
  if (n < 2) {
    for (int i = 0; i < count; ++i)
      out[i] = Cell(((uint64_t(sums[i]) * kCellOne + n / 2) * inverse) >> 32);
    return;
  }
  const uint32_t inverse32 = uint32_t(inverse), half = n / 2;
  for (int i = 0; i < count; ++i)
    out[i] = Cell((uint64_t(sums[i] * uint32_t(kCellOne) + half) * inverse32) >> 32);
}

// Cells [first, last) of cell row cy from the moved grid.
void read_cell_row(const LumaSource& src, const Grid& g, int cy, int first, int last, int dx,
                   int dy, int rows, bool ahead, Cell* out) {
  uint32_t sums[3][kMaxPaddedSide];
  const uint32_t n = uint32_t(g.span) * uint32_t(rows);
  // The mean in sixteenths by a multiplication with 2^32 / n, rounded up: the
  // division, within a sixteenth, at a tenth of its cost.
  const uint64_t inverse = (uint64_t(1) << 32) / n + 1;
  auto mean = [&](uint64_t sum) { return Cell(((sum * kCellOne + n / 2) * inverse) >> 32); };
  const int count = last - first;
  if (src.from != LumaFrom::kColour) {
    sum_cell_row(src, g, cy, first, last, dx, dy, rows, ahead, 0, sums[0]);
    means(sums[0], count, n, inverse, out + first);
    return;
  }
  // Each of a pixel's three colour bytes summed on its own, then weighted.
  for (int c = 0; c < 3; ++c)
    sum_cell_row(src, g, cy, first, last, dx, dy, rows, ahead, c, sums[c]);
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
  g.rows = s.average ? std::min({s.cellRows, g.cellH, kMaxCellRows}) : 1;
  return g;
}

int max_padded_cells(const SteadySettingsQM& s) { return (s.cells + 2) * (s.cells + 2); }

void read_cells(const LumaSource& src, const Grid& g, Cell* cells) {
  for (int cy = 0; cy < g.height; ++cy)
    read_cell_row(src, g, cy, 0, g.width, 0, 0, g.rows, cy + 1 < g.height, cells + g.at(0, cy));
}

CellRect read_cells_at(const LumaSource& src, const Grid& g, int width, int height, int dx, int dy,
                       int rows, Cell* cells) {
  rows = std::max(1, std::min({rows, g.cellH, kMaxCellRows}));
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
    if (x0 < x1) read_cell_row(src, g, cy, x0, x1, dx, dy, rows, cy + 1 < y1, cells + g.at(0, cy));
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
