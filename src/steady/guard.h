// The same-page guard: is a settled scene the page sent last? The scene is
// read once on a grid of its own, twice as fine as the working image's;
// registered on the page under a similarity (the phone moved or shook, the
// book slid); the page taken into the scene's light (a shadow, an exposure
// step, flicker); and measured against it over the cells with print, where
// a new page differs even when it fills a part of the view only.
#ifndef QM_STEADY_GUARD_H_
#define QM_STEADY_GUARD_H_

#include <cstddef>
#include <cstdint>

#include "steady/block.h"
#include "steady/grid.h"
#include "steady/page_measure.h"
#include "steady/registration.h"
#include "steady_detect_c.h"

namespace qm {
namespace steady {

// A fine image and its coarser levels.
struct FineView {
  float* cells = nullptr;  // the fine image, then its coarser levels
  Pyramid pyramid;
};

// The guard's images, all of its fine grid.
struct GuardImages {
  FineView page;             // the last page sent (or held as it)
  FineView scene;            // the scene decided on
  float* warped = nullptr;   // the scene registered on the page, on the page's cells
  uint8_t* valid = nullptr;  // its cells in view
  MeasureScratch measure;
};

struct GuardOptions {
  bool similarity = true;  // registered under a similarity; else shifts alone
  MeasureOptions measure;
};

class SamePageGuard {
 public:
  void take_slices(Slicer& slicer, const SteadySettingsQM& s);
  // Forgets the page.
  void start_over();
  // The grid for frames of this size.
  void fit(int width, int height, const SteadySettingsQM& s);
  const Grid& grid() const { return grid_; }
  bool has_page() const { return havePage_; }

  // This frame is the page sent. decidedOn: it is the frame the last
  // look() read, whose fine image is taken as it is.
  void keep_page(const CameraFrameQM& frame, bool decidedOn);

  // The decision's first part: the frame read and registered on the page
  // (has_page() first). Where the page lies in the frame now.
  const Alignment& look(const CameraFrameQM& frame, const GuardOptions& options);
  // Its second part: how far the frame, registered on the page, differs
  // from it, in grey levels (a new page's print differs by tens; the same
  // page's by a few, what was misread at the print's edges). left: working cells (of grid working)
  // left out of the comparison (busy: a screen playing in view), or NULL.
  double page_difference_levels(const GuardOptions& options, const uint8_t* left,
                                const Grid& working);
  // After a look: the frame is the page from now on (the same page: its
  // latest view is the one to match).
  void take_scene_as_page();

 private:
  void read(const CameraFrameQM& frame, FineView* view);
  void leave_out(const Grid& working, const uint8_t* left);

  Grid grid_;
  FrameGeometry geometry_;
  GuardImages img_;
  Alignment onPage_;
  bool havePage_ = false, sceneRead_ = false;
};

}  // namespace steady
}  // namespace qm

#endif  // QM_STEADY_GUARD_H_
