// The same-page guard: the page and the settled scene kept on the guard's
// grid, the registration of a frame on either (a coarse search over whole
// cells on blurred images, then pixel by pixel), and the measure of how far
// the registered frame differs from it.
#include "steady/guard.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "steady/limits.h"

namespace qm {
namespace steady {
namespace {

// Rows per cell the registration's trial reads read: enough to match the
// print, a fraction of the frame.
constexpr int kProbeRows = 2;
// How far a bump of the phone may have moved the view: a fifteenth of the
// grid's longer side, in whole cells, either way.
constexpr int kReachDivisor = 15;
// The coarse search refines its best few shifts: print is periodic (lines,
// letters), and the best whole-cell shift need not be the best to the pixel.
constexpr int kCandidates = 3;
// An unlikeness no image pair reaches: the overlap was too small.
constexpr double kNoOverlap = 1e9;
constexpr double kUnset = 1e18;

// Each cell times the image's mean over the mean of the 5 x 5 cells around
// it: the print kept, a smooth field of light taken off.
void even_out(const Grid& g, const Cell* in, int32_t* sumsAcross, Cell* out) {
  int64_t total = 0;
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x) total += in[g.at(x, y)];
  const int64_t mean = total / g.cells();
  // Sums over 5 cells across, then 5 of those down, edges repeated.
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x) {
      int32_t sum = 0;
      for (int dx = -2; dx <= 2; ++dx) sum += in[g.at(std::clamp(x + dx, 0, g.width - 1), y)];
      sumsAcross[y * g.width + x] = sum;
    }
  for (int y = 0; y < g.height; ++y) {
    for (int x = 0; x < g.width; ++x) {
      int64_t sum = 0;
      for (int dy = -2; dy <= 2; ++dy)
        sum += sumsAcross[std::clamp(y + dy, 0, g.height - 1) * g.width + x];
      const int64_t v = in[g.at(x, y)] * mean * 25 / (sum + 25 * kCellOne);
      out[g.at(x, y)] = Cell(std::min<int64_t>(v, 255 * kCellOne));
    }
  }
  replicate_border(g, out);
}

// Mean |a - k b| over the cells of r (every step-th each way), b shifted by
// (sx, sy) cells and scaled to a's brightness: how unlike the two are there,
// in sixteenths.
double unlike(const Grid& g, const Cell* a, const Cell* b, CellRect r, int sx, int sy, int step) {
  r.x0 = std::max(r.x0, -sx);
  r.x1 = std::min(r.x1, g.width - sx);
  r.y0 = std::max(r.y0, -sy);
  r.y1 = std::min(r.y1, g.height - sy);
  if (r.count() < g.cells() / 4) return kNoOverlap;
  int64_t sa = 0, sb = 0, n = 0;
  for (int y = r.y0; y < r.y1; y += step)
    for (int x = r.x0; x < r.x1; x += step) sa += a[g.at(x, y)], sb += b[g.at(x + sx, y + sy)], ++n;
  const double k = sb > 0 ? double(sa) / double(sb) : 1.0;
  double sum = 0;
  for (int y = r.y0; y < r.y1; y += step)
    for (int x = r.x0; x < r.x1; x += step)
      sum += std::abs(a[g.at(x, y)] - k * b[g.at(x + sx, y + sy)]);
  return sum / double(n);
}

// The mean of the 3 x 3 cells around each cell (edges clamped), interior
// only.
void blur(const Grid& g, const Cell* in, Cell* out) {
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x) {
      int sum = 0;
      for (int dy = -1; dy <= 1; ++dy) {
        const int yy = std::clamp(y + dy, 0, g.height - 1);
        for (int dx = -1; dx <= 1; ++dx) sum += in[g.at(std::clamp(x + dx, 0, g.width - 1), yy)];
      }
      out[g.at(x, y)] = Cell((sum + 4) / 9);
    }
}

}  // namespace

SteadySettingsQM guard_grid_settings(const SteadySettingsQM& s) {
  SteadySettingsQM p = s;
  p.cells = std::min(2 * s.cells, kMaxCells);
  p.average = 1;
  return p;
}

void SamePageGuard::take_slices(Slicer& slicer, const SteadySettingsQM& s) {
  const SteadySettingsQM fine = guard_grid_settings(s);
  const size_t n = size_t(max_padded_cells(fine));
  for (Cell** image : {&img_.page, &img_.settled, &img_.registered, &img_.sceneBlur,
                       &img_.targetBlur, &img_.sceneEven, &img_.targetEven})
    slicer.take(image, n);
  slicer.take(&img_.sumsAcross, n);
  slicer.take(&img_.compare.predicted, n);
  slicer.take(&img_.compare.changed, n);
  slicer.take(&img_.compare.rowGain1024, size_t(fine.cells) + 2);
  img_.compare.left = nullptr;
}

void SamePageGuard::start_over() { havePage_ = haveSettled_ = false; }

void SamePageGuard::fit(int width, int height, const SteadySettingsQM& s) {
  grid_ = grid_for(width, height, guard_grid_settings(s));
}

CellRect SamePageGuard::read(const CameraFrameQM& f, int dx, int dy, Cell* out, int rows) const {
  return read_cells_at(luma_source(f), grid_, f.width, f.height, dx, dy, rows, out);
}

void SamePageGuard::copy(const Cell* from, Cell* to) const {
  std::memcpy(to, from, sizeof(Cell) * size_t(grid_.padded()));
}

void SamePageGuard::keep_page(const CameraFrameQM& f) {
  read(f, 0, 0, img_.page);
  replicate_border(grid_, img_.page);
  havePage_ = true;
}

void SamePageGuard::keep_settled(const CameraFrameQM& f) {
  if (!havePage_) return;
  read(f, 0, 0, img_.settled);
  replicate_border(grid_, img_.settled);
  haveSettled_ = true;
}

// The frame read on the guard's grid, registered on target to the pixel,
// into img_.registered: from (*dx, *dy), whole cells first (up to a
// fifteenth of the grid's longer side either way, for a bump of the phone)
// when coarse, then pixel by pixel along each axis.
void SamePageGuard::register_on(const CameraFrameQM& f, const Cell* target, bool coarse, int* dx,
                                int* dy) {
  const Grid& g = grid_;
  Cell* const registered = img_.registered;
  // How unlike target the frame read at (x, y) is, on a few rows per cell.
  auto trial = [&](int x, int y) {
    copy(target, registered);
    const CellRect r = read(f, x, y, registered, kProbeRows);
    return unlike(g, target, registered, r, 0, 0, 1);
  };
  // From (*x, *y) to the pixel: a step to a better neighbour along either
  // axis while there is one, the step halved from half a cell down to one
  // pixel. The unlikeness left.
  auto refine = [&](int* x, int* y) {
    double best = trial(*x, *y);
    for (int step = std::max(1, std::max(g.cellW, g.cellH) / 2); step >= 1; step /= 2) {
      for (bool moved = true; moved;) {
        moved = false;
        static const int kDir[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (const auto& dir : kDir) {
          const double u = trial(*x + dir[0] * step, *y + dir[1] * step);
          if (u < best) {
            best = u;
            *x += dir[0] * step;
            *y += dir[1] * step;
            moved = true;
          }
        }
      }
    }
    return best;
  };
  if (coarse) {
    // Whole cells first, on both images blurred over 3 x 3 cells: print
    // finer than a cell no longer matches a part of a cell off, the layout
    // of its lines and words does. The best few shifts are each refined to
    // the pixel and the best of them kept.
    const CellRect all = read(f, *dx, *dy, registered);
    replicate_border(g, registered);
    blur(g, registered, img_.sceneBlur);
    blur(g, target, img_.targetBlur);
    const int reach = std::max(1, std::max(g.width, g.height) / kReachDivisor);
    int cx[kCandidates], cy[kCandidates];
    double cu[kCandidates];
    for (int k = 0; k < kCandidates; ++k) cx[k] = cy[k] = 0, cu[k] = kUnset;
    for (int sy = -reach; sy <= reach; ++sy)
      for (int sx = -reach; sx <= reach; ++sx) {
        const double u = unlike(g, img_.targetBlur, img_.sceneBlur, all, sx, sy, 2);
        int at = kCandidates;
        while (at > 0 && u < cu[at - 1]) --at;
        if (at == kCandidates) continue;
        for (int k = kCandidates - 1; k > at; --k)
          cx[k] = cx[k - 1], cy[k] = cy[k - 1], cu[k] = cu[k - 1];
        cx[at] = sx, cy[at] = sy, cu[at] = u;
      }
    int bx = *dx, by = *dy;
    double best = kUnset;
    for (int k = 0; k < kCandidates && cu[k] < kUnset / 10; ++k) {
      int x = *dx + cx[k] * g.cellW, y = *dy + cy[k] * g.cellH;
      const double u = refine(&x, &y);
      if (u < best) best = u, bx = x, by = y;
    }
    *dx = bx;
    *dy = by;
  } else {
    refine(dx, dy);
  }
  copy(target, registered);
  read(f, *dx, *dy, registered);
  replicate_border(g, registered);
}

// The spread of the differences between the registered frame and target,
// in sixteenths: with evenLight each cell taken against its surroundings
// first (a shadow or a lamp lights part of a page otherwise) and the light
// fitted as between frames.
double SamePageGuard::spread_sixteenths_against(const Cell* target, bool evenLight) {
  if (evenLight) {
    even_out(grid_, img_.registered, img_.sumsAcross, img_.sceneEven);
    even_out(grid_, target, img_.sumsAcross, img_.targetEven);
  } else {
    copy(img_.registered, img_.sceneEven);
    copy(target, img_.targetEven);
  }
  const CompareOptions o{evenLight, false, 0, 0, 3 * kCellOne};
  return compare(grid_, img_.sceneEven, img_.targetEven, o, img_.compare).spreadSixteenths;
}

double SamePageGuard::page_difference_levels(const CameraFrameQM& f, bool evenLight) {
  double noise = 0;
  if (haveSettled_) {
    int dx = 0, dy = 0;
    register_on(f, img_.settled, false, &dx, &dy);
    noise = spread_sixteenths_against(img_.settled, evenLight);
  }
  int dx = 0, dy = 0;
  register_on(f, img_.page, true, &dx, &dy);
  const double apart = spread_sixteenths_against(img_.page, evenLight);
  return std::sqrt(std::max(0.0, apart * apart - noise * noise)) / kCellOne;
}

void SamePageGuard::take_registered_as_page() { copy(img_.registered, img_.page); }

}  // namespace steady
}  // namespace qm
