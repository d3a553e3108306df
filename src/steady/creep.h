// The creep watch: what has changed in view since the scene began to settle.
// A leaf whose free edge sinks flat, a curl that flattens, a lens drawing
// into focus change the picture by a fraction of a grey level a frame: no
// frame differs from the one before beyond the noise, and the comparison
// with the anchor forgives what a shift of part of a cell would explain, yet
// over the settle the picture has changed. The watch keeps a running
// average of the settling frames (the noise shrinks in it) and the average
// as it was when the settle began, and compares the two with nothing
// forgiven but their noise: a change too small for a frame, accumulated.
// A shaking hand moves the whole view by more than such a change from frame
// to frame: then the watch stands aside, and the tremor is forgiven as
// before.
#ifndef QM_STEADY_CREEP_H_
#define QM_STEADY_CREEP_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "steady/block.h"
#include "steady/compare.h"
#include "steady/grid.h"

namespace qm {
namespace steady {

// How a creep is told from noise, for one comparison.
struct CreepOptions {
  bool fitLight;          // fit a light change out (an exposure still converging)
  bool despeckle;         // a changed cell needs a changed neighbour
  const uint8_t* left;    // cells left out (busy blocks), or NULL
  int noiseFactorTenths;  // a change counts beyond this many tenths of its noise
  int levelHundredths;    // and beyond this mean change of a block, hundredths of a level
};

class CreepWatch {
 public:
  // Blocks of kBlockCells x kBlockCells cells: a creep too small for one
  // cell shows in the many cells of a block.
  static constexpr int kBlockCells = 4;

  void take_slices(Slicer& slicer, size_t paddedCells);
  void start_over() { watching_ = false; }
  // The scene begins to settle at this frame (its working image, border
  // replicated), after a move: the watch starts afresh.
  void begin(const Grid& g, const Cell* frame);
  // A later frame of the settle, dtMs after the one before: whether the view
  // has crept since the settle began (or since the last creep, from which
  // the change is then measured).
  bool crept(const Grid& g, const Cell* frame, int64_t dtMs, const CreepOptions& o);
  // The creep's pace, after one: the longer of the times its last two steps
  // took to pass the level (since the reference before each), ms. A creep
  // that keeps its pace passes it again within that time.
  int64_t pace_ms() const { return std::max(lastStepMs_, stepBeforeMs_); }

 private:
  // The view's shift from frame to frame over the settle, cells (RMS).
  double jitter_cells() const;
  void follow(const Grid& g, const Cell* frame, int64_t dtMs, const uint8_t* left);
  void take_reference(const Grid& g);
  // The light change between the average and the reference, as the
  // reference's cells are predicted from it.
  struct LightFit {
    const Cell* pred;  // the reference, or it through the tone curve
    double gain = 1, slope = 0;
  };
  LightFit fit_light(const Grid& g, const CreepOptions& o);
  bool seen(const Grid& g, const CreepOptions& o, const LightFit& fit);

  int32_t* average256_ = nullptr;  // the running average, 1/256 of a Cell (padded)
  Cell* average_ = nullptr;        // the same as a working image
  Cell* reference_ = nullptr;      // the average when the settle began
  Cell* last_ = nullptr;           // the frame before
  float* pairEnergy_ = nullptr;    // per block: the mean square of frame-to-frame differences
  CompareScratch scratch_{};
  bool watching_ = false, haveReference_ = false;
  int64_t averagedMs_ = 0;
  // The watch's clock (ms since the settle began), when the reference was
  // taken on it, and the creep's last two steps (ms; 0 before any).
  int64_t watchedMs_ = 0, referenceMs_ = 0;
  int64_t lastStepMs_ = 0, stepBeforeMs_ = 0;
  // Variances of the average's and the reference's noise over one frame's.
  double averageVariance_ = 1, referenceVariance_ = 1;
  // Frame-to-frame measures over the settle: their count, the sum of the
  // differences' spreads (sixteenths) and of the squared view shifts (cells).
  int pairs_ = 0;
  double pairSpread_ = 0, jitterSquared_ = 0;
};

}  // namespace steady
}  // namespace qm

#endif  // QM_STEADY_CREEP_H_
