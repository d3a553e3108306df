// The same-page guard: the page, the settled scene and the scene decided on,
// each read once on the guard's fine grid with its pyramid; the scene
// registered on the page (searched) and on the settled scene (from where it
// is: a tremor), and measured against both.
#include "steady/guard.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "steady/fine_image.h"
#include "steady/limits.h"

namespace qm {
namespace steady {

void SamePageGuard::take_slices(Slicer& slicer, const SteadySettingsQM& s) {
  const size_t n = size_t(max_fine_cells(s));
  const size_t withLevels = n + coarser_floats(int(n));
  for (FineView* v : {&img_.page, &img_.settled, &img_.scene}) slicer.take(&v->cells, withLevels);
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

void SamePageGuard::start_over() { havePage_ = haveSettled_ = sceneRead_ = false; }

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

static float gRaw[3][16384];
static int raw_index(const GuardImages& img, const FineView* v) {
  return v == &img.page ? 0 : v == &img.settled ? 1 : 2;
}
void SamePageGuard::read(const CameraFrameQM& f, FineView* view) {
  read_fine_image(luma_source(f), grid_, view->cells);
  std::copy(view->cells, view->cells + grid_.cells(), gRaw[raw_index(img_, view)]);
  smooth_fine_image(view->cells, grid_.width, grid_.height);
  build_pyramid(view->cells, grid_.width, grid_.height, grid_.cellW, view->cells + grid_.cells(),
                &view->pyramid);
}

void SamePageGuard::keep_page(const CameraFrameQM& f, bool decidedOn) {
  if (decidedOn && sceneRead_) {
    std::swap(img_.page, img_.scene);
    std::swap(gRaw[0], gRaw[2]);
  }
  else
    read(f, &img_.page);
  havePage_ = true;
  sceneRead_ = false;
}

void SamePageGuard::keep_settled(const CameraFrameQM& f) {
  if (!havePage_) return;
  read(f, &img_.settled);
  haveSettled_ = true;
}

const Alignment& SamePageGuard::look(const CameraFrameQM& f, const GuardOptions& o) {
  read(f, &img_.scene);
  sceneRead_ = true;
  onPage_ = register_scene(img_.page.pyramid, img_.scene.pyramid, geometry_, {o.similarity, true},
                           Similarity{});
  return onPage_;
}

PageMeasure SamePageGuard::measure_against(const FineView& target, const Alignment& a,
                                           const GuardOptions& o) {
  warp_onto_page(target.pyramid.level[0], img_.scene.pyramid.level[0], geometry_, a, img_.warped,
                 img_.valid);
  return measure_difference(grid_, target.cells, img_.warped, img_.valid,
                            o.measure, img_.measure);
}

double SamePageGuard::page_difference_levels(const GuardOptions& o) {
  const bool trace = std::getenv("QM_GUARD_TRACE") != nullptr;
  double noise = 0;
  if (haveSettled_) {
    const Alignment a = register_scene(img_.settled.pyramid, img_.scene.pyramid, geometry_,
                                       {o.similarity, false}, Similarity{});
    if (trace)
      std::fprintf(stderr, "GUARD settled: s %.4f r %.3f t %.2f %.2f u %.2f |", a.warp.scale(),
                   a.warp.degrees(), a.warp.tx, a.warp.ty, a.unlike);
    if (a.unlike < kNoMatch) noise = measure_against(img_.settled, a, o).levels;
  } else if (trace) {
    std::fprintf(stderr, "GUARD settled: none |");
  }
  Alignment onPage = onPage_;
  if (onPage.unlike >= kNoMatch) onPage = Alignment{};
  if (trace)
    std::fprintf(stderr, "| page: s %.4f r %.3f t %.2f %.2f u %.2f ov %.2f |", onPage.warp.scale(),
                 onPage.warp.degrees(), onPage.warp.tx, onPage.warp.ty, onPage.unlike,
                 onPage.overlap);
  const double apart = measure_against(img_.page, onPage, o).levels;
  if (const char* dir = std::getenv("QM_GUARD_DUMP")) {
    static int counter = 0;
    char path[512];
    std::snprintf(path, sizeof path, "%s/%04d.bin", dir, counter++);
    FILE* f = std::fopen(path, "wb");
    Alignment st;
    st.unlike = kNoMatch;
    if (haveSettled_)
      st = register_scene(img_.settled.pyramid, img_.scene.pyramid, geometry_, {o.similarity, false},
                          Similarity{});
    double head[16] = {double(grid_.width), double(grid_.height), double(grid_.cellW), geometry_.x0,
                       geometry_.y0, geometry_.cx, geometry_.cy, onPage.warp.a, onPage.warp.b,
                       onPage.warp.tx, onPage.warp.ty, onPage.light.gain,
                       st.unlike < kNoMatch ? st.warp.a : 0, st.warp.b, st.warp.tx, st.warp.ty};
    std::fwrite(head, sizeof head, 1, f);
    double g2 = st.light.gain;
    std::fwrite(&g2, sizeof g2, 1, f);
    for (int k = 0; k < 3; ++k) std::fwrite(gRaw[k], sizeof(float), size_t(grid_.cells()), f);
    std::fclose(f);
  }
  if (trace) std::fprintf(stderr, "| noise %.3f apart %.3f\n", noise, apart);
  return std::sqrt(std::max(0.0, apart * apart - noise * noise));
}

void SamePageGuard::take_scene_as_page() {
  std::swap(img_.page, img_.scene);
  std::swap(gRaw[0], gRaw[2]);
  sceneRead_ = false;
}

}  // namespace steady
}  // namespace qm
