// How far a scene registered on a page differs from it, cell by cell on the
// fine grid, the light evened out: each cell over the mean of the 5 x 5
// cells around it (a shadow, the lens's vignetting moved with the phone).
#ifndef QM_STEADY_PAGE_MEASURE_H_
#define QM_STEADY_PAGE_MEASURE_H_

#include <cstdint>

#include "steady/compare.h"
#include "steady/grid.h"

namespace qm {
namespace steady {

// Arrays of the fine image's cells the measure works in.
struct MeasureScratch {
  float* pagePaper = nullptr;   // the paper's level around each cell of the page
  float* scenePaper = nullptr;  // and of the scene
  float* spare = nullptr;       // the paper levels' scratch, then the differences
  Cell* page = nullptr;         // the page in the scene's light, as cells (padded)
  Cell* scene = nullptr;        // the scene, as cells (padded)
  CompareScratch compare{};     // the light fit between them
};

struct MeasureOptions {
  bool evenLight = true;  // each cell over its surroundings' mean
  bool printOnly = true;  // over the cells with print in either image; else over all in view
};

struct PageMeasure {
  double levels = 0;      // the difference, grey levels
  double printShare = 0;  // cells with print in either image, of those in view
  int cells = 0;          // cells measured
};

// The difference between page and scene (grid g's cells, row after row;
// the scene as warp_onto_page gives it, valid its cells in view).
PageMeasure measure_difference(const Grid& g, const float* page, const float* scene,
                               const uint8_t* valid, const MeasureOptions& options,
                               const MeasureScratch& scratch);

}  // namespace steady
}  // namespace qm

#endif  // QM_STEADY_PAGE_MEASURE_H_
