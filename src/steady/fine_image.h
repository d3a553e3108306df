// The same-page guard's fine image: the frame on a grid of its own, twice as
// fine as the working image's, every cell the mean luma of its whole width
// and of rows spread down all of it, read in one pass over those rows. Kept
// in grey levels (floats, row after row, no border): the registration
// samples it between cells.
#ifndef QM_STEADY_FINE_IMAGE_H_
#define QM_STEADY_FINE_IMAGE_H_

#include "steady/grid.h"
#include "steady_detect_c.h"

namespace qm {
namespace steady {

// Rows read down a fine cell, at most: all of them up to this many.
constexpr int kFineRows = 16;

// The guard's grid for frames of this size: twice the working image's cells
// across (at most kMaxCells), each read over its whole width (up to the
// widest span a row's sum takes) and min(cell height, kFineRows) rows.
Grid fine_grid(int width, int height, const SteadySettingsQM& s);

// Cells a fine image of these settings may have, at most, and with a
// border of one cell on every side.
int max_fine_cells(const SteadySettingsQM& s);
int max_padded_fine_cells(const SteadySettingsQM& s);

// The frame's fine image on grid g (fine_grid's): g.width * g.height grey
// levels, row after row.
void read_fine_image(const LumaSource& src, const Grid& g, float* levels);

// Each cell's mean weighed with its eight neighbours' ([1 2 1] / 4 each way,
// edges repeated), in place: print finer than a cell makes cell means alias,
// so that no sampling between cells could match a view shifted by part of
// one; smoothed, it can.
void smooth_fine_image(float* levels, int w, int h);

}  // namespace steady
}  // namespace qm

#endif  // QM_STEADY_FINE_IMAGE_H_
