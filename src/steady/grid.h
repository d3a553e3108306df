// The steady detector's working image: a grid of square cells over the
// frame, each cell the mean luma of some of its pixels, in sixteenths of a
// grey level. Images of the grid are kept with a border of one cell on every
// side (replicated or zero, as each user needs), so that a cell's neighbours
// can be read without tests at the edges.
#ifndef QM_STEADY_GRID_H_
#define QM_STEADY_GRID_H_

#include <cstdint>

#include "frame/luma_rows.h"
#include "simd/kernels.h"
#include "steady_detect_c.h"

namespace qm {
namespace steady {

// A cell's value: a mean grey level times 16, 0 to 4080.
using Cell = int16_t;
constexpr int kCellOne = 16;  // one grey level

struct Grid {
  int width = 0, height = 0;                // cells across and down
  int cellW = 0, cellH = 0;                 // pixels of a cell
  int x0 = 0, y0 = 0;                       // the first pixel of the first cell
  int span = 0, spanOffset = 0;             // pixels read across a cell, from this one
  int rows = 0;                             // rows read down a cell
  int stride() const { return width + 2; }  // a padded image's row
  int padded() const { return stride() * (height + 2); }
  int cells() const { return width * height; }
  // Index of cell (x, y) in a padded image.
  int at(int x, int y) const { return (y + 1) * stride() + x + 1; }
};

// The grid of a width x height frame: cells across the longer side, square
// cells of ceil(longer / cells) pixels, centred.
Grid grid_for(int width, int height, const SteadySettingsQM& s);

// Cells a detector with these settings may need at most (padded).
int max_padded_cells(const SteadySettingsQM& s);

// Where a frame's luma is: its luma rows as the frame module reads them from
// the format's description, under the name the detector knows them by.
using LumaSource = LumaRows;
inline LumaSource luma_source(const CameraFrameQM& frame) { return luma_rows(frame); }

// Fills the grid's cells (interior of a padded image) from the frame.
void read_cells(const LumaSource& src, const Grid& g, Cell* cells);

// The same with the grid moved by (dx, dy) pixels and rows rows read a cell
// (at most the cell's height and kMaxCellRows): cells that would leave the frame (width x
// height pixels) are left as they were. The cells read: [x0, x1) x [y0, y1).
struct CellRect {
  int x0, x1, y0, y1;
  int count() const { return x1 > x0 && y1 > y0 ? (x1 - x0) * (y1 - y0) : 0; }
};
CellRect read_cells_at(const LumaSource& src, const Grid& g, int width, int height, int dx, int dy,
                       int rows, Cell* cells);

// The cell sums beneath read_cells (sum_cells_rows_c, the vector kernels,
// sum_cells_rows_kernel()) are in simd/kernels.h, in the table of the
// library's kernels.

// Replicates the outermost cells into the border of a padded image.
void replicate_border(const Grid& g, Cell* img);

}  // namespace steady
}  // namespace qm

#endif  // QM_STEADY_GRID_H_
