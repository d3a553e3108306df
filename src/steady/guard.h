// The same-page guard: is a settled scene the page sent last? The scene is
// read on a grid of its own, twice as fine as the working image's, every cell
// over all its rows; registered on the page to the pixel (a bump of the
// phone); each cell taken against its surroundings (a shadow); and measured
// against the page beyond its own noise and tremor, which are measured
// against the scene as it came to rest.
#ifndef QM_STEADY_GUARD_H_
#define QM_STEADY_GUARD_H_

#include <cstddef>
#include <cstdint>

#include "steady/block.h"
#include "steady/compare.h"
#include "steady/grid.h"
#include "steady_detect_c.h"

namespace qm {
namespace steady {

// The guard's grid: twice the working image's cells across (at most
// kMaxCells), every cell averaged, over all its rows (up to kPageRows).
SteadySettingsQM guard_grid_settings(const SteadySettingsQM& s);
constexpr int kPageRows = 32;

// The guard's images, all padded images of its grid.
struct GuardImages {
  Cell* page = nullptr;        // the last page sent (or held as it)
  Cell* settled = nullptr;     // the scene as it came to rest
  Cell* registered = nullptr;  // the scene read at the shift that registers it on a target
  Cell* sceneBlur = nullptr;   // the coarse search's scene and target, blurred over 3 x 3 cells
  Cell* targetBlur = nullptr;
  Cell* sceneEven = nullptr;      // the registered scene and the target, each over its local
  Cell* targetEven = nullptr;     // brightness (or as they are, without the light fit)
  int32_t* sumsAcross = nullptr;  // sums of 5 cells across, per cell (unpadded)
  CompareScratch compare{};       // the comparison of sceneEven with targetEven
};

class SamePageGuard {
 public:
  void take_slices(Slicer& slicer, const SteadySettingsQM& s);
  // Forgets the page and the settled scene.
  void start_over();
  // The grid for frames of this size.
  void fit(int width, int height, const SteadySettingsQM& s);
  const Grid& grid() const { return grid_; }
  bool has_page() const { return havePage_; }

  // This frame is the page sent.
  void keep_page(const CameraFrameQM& frame);
  // This frame is the scene as it came to rest (kept only while there is a
  // page to measure it against), until the scene moves.
  void keep_settled(const CameraFrameQM& frame);
  void forget_settled() { haveSettled_ = false; }

  // How far the frame differs from the page, in grey levels, beyond what its
  // own noise and tremor account for: the spread of its differences from the
  // page (registered on it), less (in quadrature) the spread of its
  // differences from the settled scene (registered on that). With evenLight,
  // each image is taken over its local brightness and the light change
  // fitted out first.
  double page_difference_levels(const CameraFrameQM& frame, bool evenLight);
  // After page_difference_levels: the frame, as registered on the page, is the page
  // from now on (the same page: its latest view is the one to match).
  void take_registered_as_page();

 private:
  // Reads the frame on the guard's grid moved by (dx, dy) pixels, rows rows
  // per cell; cells that would leave the frame are left as they were.
  CellRect read(const CameraFrameQM& frame, int dx, int dy, Cell* out, int rows = kPageRows) const;
  void copy(const Cell* from, Cell* to) const;
  void register_on(const CameraFrameQM& frame, const Cell* target, bool coarse, int* dx, int* dy);
  double spread_sixteenths_against(const Cell* target, bool evenLight);

  Grid grid_;
  GuardImages img_;
  bool havePage_ = false, haveSettled_ = false;
};

}  // namespace steady
}  // namespace qm

#endif  // QM_STEADY_GUARD_H_
