// The steady detector: its object, the road of one frame (working image,
// comparison with the anchor, noise, state, the decision on a settled scene,
// the send) and the C entry points.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "frame/rules.h"
#include "frame/send.h"
#include "frame/wait.h"
#include "steady/compare.h"
#include "steady/grid.h"
#include "steady/skin.h"
#include "steady_detect_c.h"

using qm::steady::Cell;
using qm::steady::kCellOne;

struct _SteadyDetectorQM {
  SteadySettingsQM s;

  // Images of the grid, padded (grid.h); all allocated at creation.
  Cell* cur;     // this frame's working image
  Cell* anchor;  // the scene compared with: at rest, or the last moving frame
  Cell* pred;    // the anchor after the light fit
  Cell* page;    // the last page sent (or held as it), cells over all their rows
  Cell* view;    // the scene being decided on, the same way
  Cell* probe;   // the scene read at a shift, while the guard looks for the page
  Cell* level;   // the page, and the scene, each over its local brightness
  Cell* settle;  // the scene as it came to rest, on the guard's grid
  int16_t* chroma;
  uint8_t* mask;
  uint8_t* skin;
  uint8_t* background;  // skin-toned cells that are no hand, grown by one cell
  uint8_t* activity;    // how often each cell changed of late, 1/255
  uint8_t* busy;        // cells that change on and on (a screen in view): not counted
  int32_t* rowGain;

  // What the frames so far have shown.
  bool started;
  int width, height;
  qm::steady::Grid grid;
  qm::steady::Grid pageGrid;  // the guard's finer grid
  int64_t lastTime;
  int64_t stillSince;
  int64_t lastSend;
  bool havePage, haveBackground, haveSettle;
  double noise;    // spread of a resting frame's differences, sixteenths
  double texture;  // change forgiven a unit of contrast under tremor, 1/256
  int creeps;      // small changes that ended a stillness, since the last large one
  bool anyBusy;    // some cells are busy
  int threshold;   // in force, sixteenths

  SteadyResultQM result;
};

namespace {

constexpr double kPriorNoise = 1.5 * kCellOne;
// A creep: a change of less than 4 stillShares after stillness; each adds
// half a settleMs to the next, up to 3. A change of 5 % of the cells is large.
// Under tremor (a texture share above a sixteenth of a cell's contrast) small
// changes are the tremor's and no creep: counted, they would stretch the
// settling past the tremor's quiet spells and it would never settle.
constexpr double kCreepShare = 4;
constexpr int kMaxCreeps = 3;
constexpr double kFreshShare = 0.05;
constexpr double kCreepTexture = 16;
// Busy blocks of cells: changed in more than 40 % of the frames, over about
// 5 s.
constexpr int kBlock = 4;
constexpr int64_t kBusyMs = 5000;
constexpr int kBusyActivity = 102;

// The guard's grid: twice as fine as the working image's (at most 128
// cells), every cell averaged, so that the print of two pages tells apart.
SteadySettingsQM page_settings(const SteadySettingsQM& s) {
  SteadySettingsQM p = s;
  p.cells = std::min(2 * s.cells, 128);
  p.average = 1;
  return p;
}

// now - since for now >= since, saturated: timestamps may lie further apart
// than 64 bits can say.
int64_t elapsed(int64_t now, int64_t since) {
  int64_t d;
  return __builtin_sub_overflow(now, since, &d) ? INT64_MAX : d;
}

void clear_result(SteadyDetectorQM* d) {
  d->result = SteadyResultQM{};
  d->result.size = sizeof(SteadyResultQM);
  d->result.pageDifference = -1;
  d->result.lastSendMs = INT64_MIN;
}

void start_over(SteadyDetectorQM* d) {
  d->started = false;
  d->havePage = d->haveBackground = d->haveSettle = false;
  d->lastSend = INT64_MIN;
  d->noise = kPriorNoise;
  d->texture = 0;
  d->creeps = 0;
  d->anyBusy = false;
  if (d->activity) {
    const size_t n = size_t(qm::steady::max_padded_cells(page_settings(d->s)));
    std::memset(d->activity, 0, n);
    std::memset(d->busy, 0, n);
  }
  d->threshold = 0;
  clear_result(d);
}

int threshold_for(const SteadySettingsQM& s, double noise) {
  if (!s.adaptive) return s.threshold * kCellOne / 10;
  const double t = noise * s.noiseFactor / 10.0;
  return int(std::clamp(t, s.thresholdMin * kCellOne / 10.0, s.thresholdMax * kCellOne / 10.0));
}

// Tracks the tremor's texture share over about a second.
void track_texture(SteadyDetectorQM* d, double tremor, int64_t dt) {
  const double a = std::clamp(double(dt) / 1000.0, 0.0, 1.0);
  d->texture += a * (std::min(tremor, 256.0) - d->texture);
}

// How often each block of 4 x 4 cells held a changed cell over the last
// several seconds; a block that does so in many frames for that long (a
// screen playing, a pet asleep and breathing), and the blocks around it, are
// busy, and their cells are left out of the counts, so that the rest of the
// view can settle. A page turn, a resting hand or a curling leaf is over long
// before.
void track_activity(SteadyDetectorQM* d, int64_t dt) {
  const qm::steady::Grid& g = d->grid;
  const int bw = (g.width + kBlock - 1) / kBlock, bh = (g.height + kBlock - 1) / kBlock;
  const int k = int(std::clamp<int64_t>(std::min(dt, kBusyMs) * 256 / kBusyMs, 1, 256));
  bool anyBusy = false;
  for (int by = 0; by < bh; ++by) {
    for (int bx = 0; bx < bw; ++bx) {
      int changed = 0;
      for (int y = by * kBlock; y < std::min(g.height, (by + 1) * kBlock); ++y) {
        const uint8_t* m = d->mask + g.at(bx * kBlock, y);
        for (int x = 0; x < std::min(kBlock, g.width - bx * kBlock); ++x) changed |= m[x];
      }
      uint8_t& a = d->activity[by * bw + bx];
      const int target = changed ? 255 : 0;
      a = uint8_t(a + (((target - a) * k + (target > a ? 255 : 0)) >> 8));
      anyBusy |= a > kBusyActivity;
    }
  }
  // The cells of busy blocks and of the blocks around them; none, mostly.
  if (!anyBusy && !d->anyBusy) return;
  d->anyBusy = anyBusy;
  for (int by = 0; by < bh; ++by) {
    for (int bx = 0; bx < bw; ++bx) {
      bool busy = false;
      for (int ny = std::max(by - 1, 0); ny <= std::min(by + 1, bh - 1); ++ny)
        for (int nx = std::max(bx - 1, 0); nx <= std::min(bx + 1, bw - 1); ++nx)
          busy |= d->activity[ny * bw + nx] > kBusyActivity;
      for (int y = by * kBlock; y < std::min(g.height, (by + 1) * kBlock); ++y) {
        uint8_t* b = d->busy + g.at(bx * kBlock, y);
        for (int x = 0; x < std::min(kBlock, g.width - bx * kBlock); ++x) b[x] = busy ? 0xFF : 0;
      }
    }
  }
}

// Tracks the noise over about a second.
void track_noise(SteadyDetectorQM* d, double spread, int64_t dt) {
  const double a = std::clamp(double(dt) / 1000.0, 0.0, 1.0);
  d->noise += a * (spread - d->noise);
}

// Copies a padded image of the larger of the two grids.
void copy_cells(const SteadyDetectorQM* d, const Cell* from, Cell* to) {
  std::memcpy(to, from, sizeof(Cell) * size_t(std::max(d->grid.padded(), d->pageGrid.padded())));
}

// The skin-toned cells that are no hand: those of the scene now.
void learn_background(SteadyDetectorQM* d, const CameraFrameQM& f) {
  if (!d->s.hand || !qm::steady::has_colour(f)) return;
  qm::steady::skin_cells(f, d->grid, d->cur, d->chroma, d->skin);
  qm::steady::grow_cells(d->grid, d->skin, d->background);
  d->haveBackground = true;
}

// The page as the guard keeps it: the finer grid's cells over all their rows
// (as many as 32), from the grid moved by (dx, dy) pixels.
qm::steady::CellRect read_page(SteadyDetectorQM* d, const CameraFrameQM& f, int dx, int dy,
                               Cell* out, int rows = 32) {
  return qm::steady::read_cells_at(qm::steady::luma_source(f), d->pageGrid, f.width, f.height, dx,
                                   dy, rows, out);
}

// Rows a cell the registration's trial reads read: enough to match the print,
// a fraction of the frame.
constexpr int kProbeRows = 2;

// Each cell times the image's mean over the mean of the 5 x 5 cells around
// it: the print kept, a smooth field of light taken off.
void even_out(const qm::steady::Grid& g, const Cell* in, int32_t* across, Cell* out) {
  int64_t total = 0;
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x) total += in[g.at(x, y)];
  const int64_t mean = total / g.cells();
  // Sums over 5 cells across (into across), then 5 of those down, edges
  // repeated.
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x) {
      int32_t sum = 0;
      for (int dx = -2; dx <= 2; ++dx) sum += in[g.at(std::clamp(x + dx, 0, g.width - 1), y)];
      across[y * g.width + x] = sum;
    }
  for (int y = 0; y < g.height; ++y) {
    for (int x = 0; x < g.width; ++x) {
      int64_t sum = 0;
      for (int dy = -2; dy <= 2; ++dy)
        sum += across[std::clamp(y + dy, 0, g.height - 1) * g.width + x];
      const int64_t v = in[g.at(x, y)] * mean * 25 / (sum + 25 * kCellOne);
      out[g.at(x, y)] = Cell(std::min<int64_t>(v, 255 * kCellOne));
    }
  }
  qm::steady::replicate_border(g, out);
}

// Mean |a - k b| over the cells of r (every step-th each way), b shifted by
// (sx, sy) cells and scaled to a's brightness: how unlike the two are there.
double unlike(const qm::steady::Grid& g, const Cell* a, const Cell* b, qm::steady::CellRect r,
              int sx, int sy, int step) {
  r.x0 = std::max(r.x0, -sx);
  r.x1 = std::min(r.x1, g.width - sx);
  r.y0 = std::max(r.y0, -sy);
  r.y1 = std::min(r.y1, g.height - sy);
  if (r.count() < g.cells() / 4) return 1e9;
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

// The mean of the 3 x 3 cells around each cell (edges clamped).
void blur(const qm::steady::Grid& g, const Cell* in, Cell* out) {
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

// The scene read from the frame on the guard's grid, registered on target to
// the pixel, into d->probe: from (*ox, *oy), whole cells first (up to a
// fifteenth of the frame's longer side either way, for a bump of the phone)
// when coarse, then pixel by pixel along each axis.
void register_on(SteadyDetectorQM* d, const CameraFrameQM& f, const Cell* target, bool coarse,
                 int* ox, int* oy) {
  const qm::steady::Grid& g = d->pageGrid;
  auto probe = [&](int dx, int dy) {
    copy_cells(d, target, d->probe);
    const qm::steady::CellRect r = read_page(d, f, dx, dy, d->probe, kProbeRows);
    return unlike(g, target, d->probe, r, 0, 0, 1);
  };
  // From (*x, *y) to the pixel: a step to a better neighbour along either
  // axis while there is one, the step halved from half a cell down to one
  // pixel. The unlikeness left.
  auto refine = [&](int* x, int* y) {
    double best = probe(*x, *y);
    for (int step = std::max(1, std::max(g.cellW, g.cellH) / 2); step >= 1; step /= 2) {
      for (bool moved = true; moved;) {
        moved = false;
        static const int kDir[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (const auto& dir : kDir) {
          const double u = probe(*x + dir[0] * step, *y + dir[1] * step);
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
    // of its lines and words does. Print is periodic too (lines, letters),
    // so the best few shifts are each refined to the pixel and the best of
    // them kept.
    constexpr int kCandidates = 3;
    const qm::steady::CellRect all = read_page(d, f, *ox, *oy, d->probe);
    qm::steady::replicate_border(g, d->probe);
    blur(g, d->probe, d->view);
    blur(g, target, d->level);
    const int reach = std::max(1, std::max(g.width, g.height) / 15);
    int cx[kCandidates], cy[kCandidates];
    double cu[kCandidates];
    for (int k = 0; k < kCandidates; ++k) cx[k] = cy[k] = 0, cu[k] = 1e18;
    for (int sy = -reach; sy <= reach; ++sy)
      for (int sx = -reach; sx <= reach; ++sx) {
        const double u = unlike(g, d->level, d->view, all, sx, sy, 2);
        int at = kCandidates;
        while (at > 0 && u < cu[at - 1]) --at;
        if (at == kCandidates) continue;
        for (int k = kCandidates - 1; k > at; --k)
          cx[k] = cx[k - 1], cy[k] = cy[k - 1], cu[k] = cu[k - 1];
        cx[at] = sx, cy[at] = sy, cu[at] = u;
      }
    int bx = *ox, by = *oy;
    double best = 1e18;
    for (int k = 0; k < kCandidates && cu[k] < 1e17; ++k) {
      int x = *ox + cx[k] * g.cellW, y = *oy + cy[k] * g.cellH;
      const double u = refine(&x, &y);
      if (u < best) best = u, bx = x, by = y;
    }
    *ox = bx;
    *oy = by;
  } else {
    refine(ox, oy);
  }
  copy_cells(d, target, d->probe);
  read_page(d, f, *ox, *oy, d->probe);
  qm::steady::replicate_border(g, d->probe);
}

// The spread of the differences between d->probe and target, each cell taken
// against its surroundings first (a shadow or a lamp lights part of a page
// otherwise), light fitted as between frames.
double spread_against(SteadyDetectorQM* d, const Cell* target) {
  const qm::steady::Grid& g = d->pageGrid;
  if (d->s.light) {
    even_out(g, d->probe, reinterpret_cast<int32_t*>(d->chroma), d->view);
    even_out(g, target, reinterpret_cast<int32_t*>(d->chroma), d->level);
  } else {
    copy_cells(d, d->probe, d->view);
    copy_cells(d, target, d->level);
  }
  const qm::steady::CompareOptions o{d->s.light != 0, false, 0, 0, 3 * kCellOne};
  return qm::steady::compare(g, d->view, d->level, o, {d->pred, d->mask, d->rowGain, nullptr})
      .spread;
}

// How far, in grey levels, the scene differs from the last page beyond what
// its own noise and tremor account for: the spread of its differences from
// the page (registered on it), less (in quadrature) the spread of its
// differences from itself when it came to rest (registered on that). A page
// read twice differs by its noise alone; a new page of similar print by the
// print too.
double page_difference(SteadyDetectorQM* d, const CameraFrameQM& f) {
  double noise = 0;
  if (d->haveSettle) {
    int ox = 0, oy = 0;
    register_on(d, f, d->settle, false, &ox, &oy);
    noise = spread_against(d, d->settle);
  }
  int ox = 0, oy = 0;
  register_on(d, f, d->page, true, &ox, &oy);
  const double apart = spread_against(d, d->page);
  return std::sqrt(std::max(0.0, apart * apart - noise * noise)) / kCellOne;
}

// A settled scene: a hand in view, or the page sent last? Sets held (NONE when
// it may be sent).
int decide(SteadyDetectorQM* d, const CameraFrameQM& f) {
  SteadyResultQM& r = d->result;
  r.skin = 0;
  r.pageDifference = -1;
  if (d->s.hand && d->haveBackground && qm::steady::has_colour(f)) {
    qm::steady::skin_cells(f, d->grid, d->cur, d->chroma, d->skin);
    r.skin = float(qm::steady::new_skin_share(d->grid, d->skin, d->background));
    if (r.skin * 1000 > d->s.handShare) return QM_STEADY_HELD_HAND;
  }
  if (d->s.guard && d->havePage) {
    r.pageDifference = float(page_difference(d, f));
    if (r.pageDifference * 10 <= d->s.guardLevel) {
      // The same page: its latest view is the one to match from now on.
      std::swap(d->page, d->probe);
      return QM_STEADY_HELD_SAME_PAGE;
    }
  }
  return QM_STEADY_HELD_NONE;
}

// The scene as it comes to rest, for the guard to measure its noise against.
void keep_settle(SteadyDetectorQM* d, const CameraFrameQM& f) {
  if (!d->s.guard || !d->havePage) return;
  read_page(d, f, 0, 0, d->settle);
  qm::steady::replicate_border(d->pageGrid, d->settle);
  d->haveSettle = true;
}

void record_send(SteadyDetectorQM* d, const CameraFrameQM& f, int64_t now) {
  d->lastSend = now;
  d->result.lastSendMs = now;
  if (d->s.guard) {
    read_page(d, f, 0, 0, d->page);
    qm::steady::replicate_border(d->pageGrid, d->page);
    d->havePage = true;
  }
  learn_background(d, f);
}

void first_frame(SteadyDetectorQM* d, const CameraFrameQM& f, int64_t now) {
  start_over(d);
  d->started = true;
  d->width = f.width;
  d->height = f.height;
  d->grid = qm::steady::grid_for(f.width, f.height, d->s);
  d->pageGrid = qm::steady::grid_for(f.width, f.height, page_settings(d->s));
  std::memset(d->cur, 0, sizeof(Cell) * size_t(d->grid.padded()));
  qm::steady::read_cells(qm::steady::luma_source(f), d->grid, d->cur);
  qm::steady::replicate_border(d->grid, d->cur);
  copy_cells(d, d->cur, d->anchor);
  d->stillSince = now;
  d->lastTime = now;
  d->threshold = threshold_for(d->s, d->noise);
  learn_background(d, f);
  SteadyResultQM& r = d->result;
  r.state = QM_STEADY_SETTLING;
  r.held = QM_STEADY_HELD_NOT_SETTLED;
  r.noise = float(d->noise / kCellOne);
  r.threshold = float(d->threshold) / kCellOne;
  r.gridWidth = d->grid.width;
  r.gridHeight = d->grid.height;
}

// The road of one frame after the checks; true when the frame is to be sent.
bool step(SteadyDetectorQM* d, const CameraFrameQM& f, int64_t now) {
  SteadyResultQM& r = d->result;
  r.sent = 0;
  if (!d->started || f.width != d->width || f.height != d->height || now < d->lastTime) {
    first_frame(d, f, now);
    return false;
  }
  const int64_t dt = elapsed(now, d->lastTime);
  d->lastTime = now;

  // 1. Working image.
  const qm::steady::Grid& g = d->grid;
  qm::steady::read_cells(qm::steady::luma_source(f), g, d->cur);
  qm::steady::replicate_border(g, d->cur);

  // 2-3. Against the anchor, light taken out; the changed cells.
  const qm::steady::CompareOptions o{d->s.light != 0, d->s.despeckle != 0, d->s.shake * 256 / 100,
                                     d->s.shake ? int(d->texture) : 0, d->threshold};
  const qm::steady::Comparison c =
      qm::steady::compare(g, d->cur, d->anchor, o, {d->pred, d->mask, d->rowGain, d->busy});
  track_activity(d, dt);
  r.changed = float(c.share);
  r.light = float(c.light);

  // 4. State.
  const bool atRest = r.state == QM_STEADY_REST;
  const double limit = (atRest ? d->s.moveShare : d->s.stillShare) / 1000.0;
  const bool moved = c.share > limit;
  if (moved) {
    // A small change that ends a stillness is a creep (a curled leaf
    // settling, a page sliding): each one makes the next stillness last
    // longer before it counts as settled. A large change starts afresh.
    const bool wasStill = r.state == QM_STEADY_SETTLING || r.state == QM_STEADY_SETTLED;
    // (Under tremor, which the texture share has learned, small changes are
    // the tremor's.)
    if (wasStill && c.share < kCreepShare * d->s.stillShare / 1000.0 && d->texture < kCreepTexture)
      d->creeps = std::min(d->creeps + 1, kMaxCreeps);
    else if (c.share > kFreshShare)
      d->creeps = 0;
    d->haveSettle = false;
    copy_cells(d, d->cur, d->anchor);
    d->stillSince = now;
    r.state = QM_STEADY_MOVING;
    r.held = QM_STEADY_HELD_NOT_SETTLED;
  }
  // The noise, from every frame most of whose cells are unchanged: a
  // threshold set too low must see the noise rise.
  if (c.share < 0.25) track_noise(d, c.spread, dt);
  // The tremor, from frames without large changes.
  if (c.large < 0.05) track_texture(d, c.tremor, dt);
  d->threshold = threshold_for(d->s, d->noise);
  r.noise = float(d->noise / kCellOne);
  r.threshold = float(d->threshold) / kCellOne;
  r.stillMs = elapsed(now, d->stillSince);
  if (moved || r.state == QM_STEADY_REST) return false;
  if (r.stillMs < d->s.settleMs + int64_t(d->s.settleMs) * d->creeps / 2) {
    if (r.state == QM_STEADY_MOVING) keep_settle(d, f);
    r.state = QM_STEADY_SETTLING;
    r.held = QM_STEADY_HELD_NOT_SETTLED;
    return false;
  }

  // 5. Settled: decided once, then sent as soon as the send wait allows.
  if (r.state != QM_STEADY_SETTLED) {
    const int held = decide(d, f);
    if (held != QM_STEADY_HELD_NONE) {
      r.state = QM_STEADY_REST;
      r.held = held;
      return false;
    }
    r.state = QM_STEADY_SETTLED;
  }
  if (d->lastSend != INT64_MIN && !qm::waited(now, d->lastSend, d->s.sendWaitMs)) {
    r.held = QM_STEADY_HELD_TOO_SOON;
    return false;
  }
  r.state = QM_STEADY_REST;
  r.held = QM_STEADY_HELD_NONE;
  r.sent = 1;
  record_send(d, f, now);
  return true;
}

// All the detector's arrays in one allocation, each 16-byte aligned. The
// layout is walked twice: once to size the block, once to hand it out.
bool allocate(SteadyDetectorQM* d) {
  const size_t n = size_t(qm::steady::max_padded_cells(page_settings(d->s)));
  const size_t rows = size_t(page_settings(d->s).cells) + 2;
  unsigned char* block = nullptr;
  size_t used = 0;
  auto take = [&](size_t size) {
    unsigned char* at = block ? block + used : nullptr;
    used += (size + 15) / 16 * 16;
    return at;
  };
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1) {
      block = static_cast<unsigned char*>(std::calloc(1, used));
      if (!block) return false;
      used = 0;
    }
    d->cur = reinterpret_cast<Cell*>(take(n * sizeof(Cell)));
    d->rowGain = reinterpret_cast<int32_t*>(take(rows * sizeof(int32_t)));
    d->anchor = reinterpret_cast<Cell*>(take(n * sizeof(Cell)));
    d->pred = reinterpret_cast<Cell*>(take(n * sizeof(Cell)));
    d->page = reinterpret_cast<Cell*>(take(n * sizeof(Cell)));
    d->view = reinterpret_cast<Cell*>(take(n * sizeof(Cell)));
    d->probe = reinterpret_cast<Cell*>(take(n * sizeof(Cell)));
    d->level = reinterpret_cast<Cell*>(take(n * sizeof(Cell)));
    d->settle = reinterpret_cast<Cell*>(take(n * sizeof(Cell)));
    d->chroma = reinterpret_cast<int16_t*>(take(2 * n * sizeof(int16_t)));
    d->mask = take(n);
    d->skin = take(n);
    d->background = take(n);
    d->activity = take(n);
    d->busy = take(n);
  }
  return true;
}

}  // namespace

extern "C" {

QM_API SteadyDetectorQM* steadyDetectorCreate(const SteadySettingsQM* settings, int* error) {
  int e = steadySettingsCheck(settings);
  SteadyDetectorQM* d = nullptr;
  if (e == 0) {
    d = new (std::nothrow) SteadyDetectorQM{};
    if (d) d->s = *settings;
    if (!d || !allocate(d)) {
      delete d;
      d = nullptr;
      e = QM_STEADY_E_NO_MEMORY;
    }
  }
  if (error) *error = e;
  if (d) start_over(d);
  return d;
}

QM_API void steadyDetectorFree(SteadyDetectorQM* d) {
  if (!d) return;
  std::free(d->cur);
  delete d;
}

QM_API void steadyDetectorReset(SteadyDetectorQM* d) {
  if (d) start_over(d);
}

QM_API int steadyDetectorSettings(const SteadyDetectorQM* d, SteadySettingsQM* settings) {
  if (!d) return QM_STEADY_E_DETECTOR;
  if (!settings || settings->size != sizeof(SteadySettingsQM)) return QM_STEADY_E_SIZE;
  *settings = d->s;
  return 0;
}

QM_API int steadyOutSize(const SteadyDetectorQM* d, const CameraFrameQM* frame) {
  if (!d) return QM_STEADY_E_DETECTOR;
  return qm::frame_out_size(frame, d->s.sendWhole);
}

QM_API int steadyDetectorFrame(SteadyDetectorQM* d, const CameraFrameQM* frame, int64_t nowTime,
                               unsigned char* out, size_t outCapacity) {
  if (!d) return QM_STEADY_E_DETECTOR;
  const int bytes = qm::frame_out_size(frame, d->s.sendWhole);
  if (bytes < 0) return bytes;
  if (!out || outCapacity < size_t(bytes)) return QM_FRAME_E_OUT;
  if (!step(d, *frame, nowTime)) return 0;
  qm::write_frame_to_send(*frame, d->s.sendWhole, out);
  return bytes;
}

QM_API int steadyDetectorResult(const SteadyDetectorQM* d, SteadyResultQM* result) {
  if (!d || !result) return QM_STEADY_E_DETECTOR;
  if (result->size != sizeof(SteadyResultQM)) return QM_STEADY_E_SIZE;
  *result = d->result;
  return 0;
}

}  // extern "C"
