// The same-page guard: the page and the scene decided on, each read once on
// the guard's fine grid with its pyramid; the scene registered on the page
// and measured against it. The page sent on the frame decided on is that
// frame's read.
#include "steady/guard.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "steady/fine_image.h"
#include "steady/limits.h"

namespace qm {
namespace steady {

void SamePageGuard::take_slices(Slicer& slicer, const SteadySettingsQM& s) {
  const size_t n = size_t(max_fine_cells(s));
  const size_t withLevels = n + coarser_floats(int(n));
  for (FineView* v : {&img_.page, &img_.scene}) slicer.take(&v->cells, withLevels);
  slicer.take(&img_.warped, n);
  slicer.take(&img_.valid, n);
  MeasureScratch& m = img_.measure;
  for (float** v : {&m.pagePaper, &m.scenePaper, &m.spare}) slicer.take(v, n);
  const size_t padded = size_t(max_padded_fine_cells(s));
  slicer.take(&m.page, padded);
  slicer.take(&m.scene, padded);
  slicer.take(&m.compare.predicted, padded);
  slicer.take(&m.compare.changed, padded);
  slicer.take(&m.compare.rowGain1024, size_t(kMaxCells) + 2);
  m.compare.left = nullptr;
}

void SamePageGuard::start_over() { havePage_ = sceneRead_ = false; }

void SamePageGuard::fit(int width, int height, const SteadySettingsQM& s) {
  grid_ = fine_grid(width, height, s);
  geometry_.x0 = grid_.x0;
  geometry_.y0 = grid_.y0;
  geometry_.cx = 0.5 * width;
  geometry_.cy = 0.5 * height;
  // The view moved by up to a quarter of the frame either way.
  geometry_.reachX = 0.25 * width;
  geometry_.reachY = 0.25 * height;
}

void SamePageGuard::read(const CameraFrameQM& f, FineView* view) {
  read_fine_image(luma_source(f), grid_, view->cells);
  smooth_fine_image(view->cells, grid_.width, grid_.height);
  build_pyramid(view->cells, grid_.width, grid_.height, grid_.cellW, view->cells + grid_.cells(),
                &view->pyramid);
}

void SamePageGuard::keep_page(const CameraFrameQM& f, bool decidedOn) {
  if (decidedOn && sceneRead_) {
    std::swap(img_.page, img_.scene);
  } else
    read(f, &img_.page);
  havePage_ = true;
  sceneRead_ = false;
}

const Alignment& SamePageGuard::look(const CameraFrameQM& f, const GuardOptions& o) {
  read(f, &img_.scene);
  sceneRead_ = true;
  onPage_ = register_scene(img_.page.pyramid, img_.scene.pyramid, geometry_, {o.similarity},
                           Similarity{});
  return onPage_;
}

double SamePageGuard::page_difference_levels(const GuardOptions& o, const uint8_t* left,
                                             const Grid& working) {
  Alignment onPage = onPage_;
  if (onPage.unlike >= kNoMatch) onPage = Alignment{};
  warp_onto_page(img_.page.pyramid.level[0], img_.scene.pyramid.level[0], geometry_, onPage,
                 img_.warped, img_.valid);
  if (left) leave_out(working, left);
  return measure_difference(grid_, img_.page.cells, img_.warped, img_.valid, o.measure,
                            img_.measure)
      .levels;
}

// Cells of busy working cells (a screen playing in view) are not compared.
void SamePageGuard::leave_out(const Grid& working, const uint8_t* left) {
  for (int y = 0; y < grid_.height; ++y) {
    const int py = grid_.y0 + y * grid_.cellH + grid_.cellH / 2;
    const int wy = std::clamp((py - working.y0) / working.cellH, 0, working.height - 1);
    for (int x = 0; x < grid_.width; ++x) {
      const int px = grid_.x0 + x * grid_.cellW + grid_.cellW / 2;
      const int wx = std::clamp((px - working.x0) / working.cellW, 0, working.width - 1);
      if (left[working.at(wx, wy)]) img_.valid[y * grid_.width + x] = 0;
    }
  }
}

void SamePageGuard::take_scene_as_page() {
  std::swap(img_.page, img_.scene);
  sceneRead_ = false;
}

}  // namespace steady
}  // namespace qm
