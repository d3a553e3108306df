// One comparison of the working image with a reference: the light change
// between them fitted and taken out, then each cell's difference against what
// noise and a small shift would explain.
#ifndef QM_STEADY_COMPARE_H_
#define QM_STEADY_COMPARE_H_

#include <cstdint>

#include "steady/grid.h"

namespace qm {
namespace steady {

// Scratch a comparison needs, sized for the largest grid.
struct CompareScratch {
  Cell* pred;             // the reference after the light fit (padded, border replicated)
  uint8_t* mask;          // changed cells (padded, border 0), all of them
  int32_t* rowGain;       // a gain a cell row, 1/1024 (grid height entries)
  const uint8_t* ignore;  // cells left out of the counts (padded), or NULL
};

struct CompareOptions {
  bool light;      // fit the light change
  bool despeckle;  // drop changed cells without a changed neighbour
  int shake;       // shift forgiven, 1/256 of a cell
  int texture;     // change forgiven a unit of a cell's contrast with its neighbours, 1/256
  int threshold;   // change threshold, sixteenths of a level
};

struct Comparison {
  int changed = 0;    // changed cells counted (after despeckling, outside ignore)
  double share = 0;   // of all cells
  double spread = 0;  // noise estimate: spread of the differences, sixteenths
  double light = 0;   // the reference's brightness change, gain - 1
  double tremor = 0;  // what texture would forgive nearly every contrasted cell, 1/256
  double large = 0;   // share of cells changed far beyond noise and texture
};

// Compares cur with ref (padded images of grid g; only interiors are read).
Comparison compare(const Grid& g, const Cell* cur, const Cell* ref, const CompareOptions& o,
                   const CompareScratch& scratch);

}  // namespace steady
}  // namespace qm

#endif  // QM_STEADY_COMPARE_H_
