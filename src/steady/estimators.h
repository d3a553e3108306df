// What the steady detector learns slowly from the frames, to tune the next
// comparison: the camera's noise and the change threshold that follows it,
// the tremor of a handheld phone, and the busy blocks of cells (a screen
// playing in view) whose changes are not counted.
#ifndef QM_STEADY_ESTIMATORS_H_
#define QM_STEADY_ESTIMATORS_H_

#include <cstddef>
#include <cstdint>

#include "steady/block.h"
#include "steady/compare.h"
#include "steady/grid.h"
#include "steady_detect_c.h"

namespace qm {
namespace steady {

// The noise before any frame has shown it: 1.5 grey levels.
constexpr double kPriorNoiseSixteenths = 1.5 * kCellOne;
// A tremor is felt once its allowance passes a sixteenth of a cell's
// contrast (tremor256 16).
constexpr double kTremorFelt256 = kAllowanceOne / 16;

// The change threshold of these settings over a noise: fixed (threshold, in
// tenths of a level), or noiseFactor tenths of the noise within
// thresholdMin..thresholdMax (tenths). In sixteenths.
int threshold_for(const SteadySettingsQM& s, double noiseSixteenths);

// Blocks of 4 x 4 working cells that change in many frames for seconds on
// end; their cells, and those of the blocks around them, are left out of the
// comparison's counts so that the rest of the view can settle.
struct BusyBlocks {
  uint8_t* activity255 = nullptr;  // per block: how often it held a changed cell of late, 1/255
  uint8_t* cells = nullptr;        // per working cell (padded): 0xFF where busy, else 0
  size_t capacity = 0;             // bytes of each array
  bool any = false;                // some block is busy

  void take_slices(Slicer& slicer, size_t paddedCells);
  void start_over();
  // From the changed cells of one comparison of grid g, dtMs after the last.
  void learn(const Grid& g, const uint8_t* changed, int64_t dtMs);
};

struct Estimators {
  double noiseSixteenths = kPriorNoiseSixteenths;  // spread of a resting frame's differences
  double tremor256 = 0;         // tremor allowance learned of late: change forgiven per unit
                                // of a cell's contrast, 1/256
  int thresholdSixteenths = 0;  // change threshold in force
  // How long the noise and the tremor have been followed since the start
  // over, up to the second they follow the frames over.
  int64_t noiseFollowedMs = 0, tremorFollowedMs = 0;
  BusyBlocks busy;

  void take_slices(Slicer& slicer, size_t paddedCells) { busy.take_slices(slicer, paddedCells); }
  void start_over();
  // The threshold for the first frame, from what is known before it.
  void first_frame(const SteadySettingsQM& s);
  // From one comparison of grid g, dtMs after the frame before: the busy
  // blocks from its changed cells, the noise and the tremor from its
  // measures, and the threshold in force from the noise.
  void learn(const Grid& g, const Comparison& c, const uint8_t* changed, const SteadySettingsQM& s,
             int64_t dtMs);
  bool tremor_felt() const { return tremor256 >= kTremorFelt256; }
};

}  // namespace steady
}  // namespace qm

#endif  // QM_STEADY_ESTIMATORS_H_
