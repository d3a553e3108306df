// One comparison of the working image with a reference: the light change
// between them fitted and taken out, then each cell's difference against what
// noise, a small shift and the tremor would explain.
#ifndef QM_STEADY_COMPARE_H_
#define QM_STEADY_COMPARE_H_

#include <cstdint>

#include "steady/grid.h"

namespace qm {
namespace steady {

// A row gain of 1: row gains are in 1/1024.
constexpr int kGainShift = 10;
constexpr int kGainOne = 1 << kGainShift;
// The tone curve of the light fit is looked up at every half level of the
// reference (8 sixteenths): predictions between them are that far off.
constexpr int kToneStepShift = 3;
// A whole allowance: the shift forgiven is in 1/256 of a cell, the tremor in
// 1/256 of a cell's contrast with its neighbours.
constexpr int kAllowanceShift = 8;
constexpr int kAllowanceOne = 1 << kAllowanceShift;

// Scratch a comparison needs, sized for its grid (padded images).
struct CompareScratch {
  Cell* predicted;       // the reference after the light fit (border replicated)
  uint8_t* changed;      // changed cells, 1 (border 0), all of them
  int32_t* rowGain1024;  // the gain per cell row, 1/1024 (grid height entries)
  const uint8_t* left;   // cells left out of the counts, or NULL for none
};

struct CompareOptions {
  bool fitLight;            // fit the light change
  bool despeckle;           // drop changed cells without a changed neighbour
  int shake256;             // shift forgiven, 1/256 of a cell
  int tremor256;            // change forgiven per unit of a cell's contrast, 1/256
  int thresholdSixteenths;  // change threshold
};

struct Comparison {
  int changedCells = 0;         // counted (after despeckling, outside the cells left out)
  double changedShare = 0;      // changedCells over all cells
  double spreadSixteenths = 0;  // spread of the differences: the noise, when at rest
  double brighterBy = 0;        // the light change: the scene's gain - 1 (0.2: 20 % brighter)
  double tremor256 = 0;         // tremor allowance that forgives nearly every contrasted cell
  double largeShare = 0;        // share of cells changed far beyond noise and tremor
};

// Compares cur with ref (padded images of grid g; only interiors are read).
Comparison compare(const Grid& g, const Cell* cur, const Cell* ref, const CompareOptions& o,
                   const CompareScratch& scratch);

}  // namespace steady
}  // namespace qm

#endif  // QM_STEADY_COMPARE_H_
