// The registration: pyramids of 2 x 2 means, the coarse search over shifts
// and scales, and the Gauss-Newton refinement of a similarity with the
// light's gain, in the inverse compositional form (the page's own
// gradients, so that each step only samples the scene).
#include "steady/registration.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "steady/limits.h"

namespace qm {
namespace steady {
namespace {

// The coarsest level's longer side: the first under this many cells, where
// print is gone and the layout of pages, paragraphs, margins and desk is
// left.
constexpr int kTopLongest = 24;
// The scales searched at the coarsest level: the phone within a tenth
// closer or further; the refinement takes the rest (and the rotation).
constexpr double kSearchScales[] = {1 / 1.075, 1.0, 1.075};
constexpr int kSearchScaleCount = int(sizeof kSearchScales / sizeof kSearchScales[0]);
// Alignments kept from the coarse search, and after the first refinement
// (one fewer a level after that): a page's lines and columns repeat, and
// the best coarse shift need not be the best at the fine cells.
constexpr int kSearchKept = 4;
constexpr int kRefinedKept = 3;
// Less of the page than this in the scene's view is no alignment.
constexpr double kMinOverlap = 0.4;
// Cells a Gauss-Newton step reads at most, about: a regular subset of a
// larger level is enough for six unknowns.
constexpr int kStepCells = 1000;
// Differences beyond this (grey levels, the page's light) count as this
// when alignments are compared: a hand or a new leaf in part of the view.
constexpr double kUnlikeCap = 24;
// The robust weights' knee, grey levels: at least this, and otherwise 1.5
// times the last step's mean difference; beyond three knees a cell is left
// out.
constexpr double kKneeFloor = 1.5;
constexpr double kFirstKnee = 32;
// Steps smaller than these end the refinement of a level: a hundredth of a
// cell's shift, a ten-thousandth of scale.
constexpr double kDoneShiftCells = 0.01;
constexpr double kDoneScale = 1e-4;

// Alignments beyond these are none the phone makes: the light's gain
// (exposure steps stay within a factor of 2), the scale.
constexpr double kMinGain = 0.5, kMaxGain = 2;
constexpr double kMinScale = 0.8, kMaxScale = 1.25;

// The longest top level's cells: its longer side under kTopLongest (or the
// fine image's own, when that is the top).
constexpr int kMaxTopCells = kTopLongest * kTopLongest;

// Bilinear sample of a level at (u, v) cells; false outside its centres.
inline bool sample(const Level& l, double u, double v, float* out) {
  if (!(u >= 0 && v >= 0 && u <= l.width - 1 && v <= l.height - 1)) return false;
  const int iu = std::min(int(u), l.width - 2), iv = std::min(int(v), l.height - 2);
  const float fu = float(u - iu), fv = float(v - iv);
  const float* p = l.cells + iv * l.width + iu;
  const float top = p[0] + fu * (p[1] - p[0]);
  const float bottom = p[l.width] + fu * (p[l.width + 1] - p[l.width]);
  *out = top + fv * (bottom - top);
  return true;
}

// A level's cell coordinates of a point taken from the frame's centre.
struct LevelFrame {
  double k, u0, v0;  // cell side; the centre's place in cells
  LevelFrame(const Level& l, const FrameGeometry& g)
      : k(l.cellPx), u0((g.cx - g.x0) / l.cellPx - 0.5), v0((g.cy - g.y0) / l.cellPx - 0.5) {}
  double x_of(int i) const { return (i - u0) * k; }  // cell column i's centre, from the centre
  double y_of(int j) const { return (j - v0) * k; }
  double u_of(double x) const { return x / k + u0; }
  double v_of(double y) const { return y / k + v0; }
};

struct Candidate {
  Similarity warp;
  Light light;
  double unlike = kNoMatch, overlap = 0;
};

// Mean and mean absolute deviation of the values where valid (all when
// valid is NULL).
void spread_of(const float* v, const uint8_t* valid, int n, double* mean, double* deviation) {
  double sum = 0;
  int count = 0;
  for (int i = 0; i < n; ++i)
    if (!valid || valid[i]) sum += v[i], ++count;
  *mean = count ? sum / count : 0;
  double dev = 0;
  for (int i = 0; i < n; ++i)
    if (!valid || valid[i]) dev += std::fabs(v[i] - *mean);
  *deviation = count ? std::max(dev / count, 1e-3) : 1;
}

// Each row of v over its mean (of the valid cells), less one, over the
// whole image's mean absolute value of that: the light's gain per row
// (flicker's bands) taken out, and its scale.
void by_rows(float* v, const uint8_t* valid, int w, int h) {
  double dev = 0;
  int count = 0;
  for (int j = 0; j < h; ++j) {
    float* row = v + j * w;
    double sum = 0;
    int n = 0;
    for (int i = 0; i < w; ++i)
      if (!valid || valid[j * w + i]) sum += row[i], ++n;
    const float inverse = n && sum > 0 ? float(n / sum) : 0.0f;
    for (int i = 0; i < w; ++i) {
      row[i] = row[i] * inverse - 1;
      if (!valid || valid[j * w + i]) dev += std::fabs(row[i]), ++count;
    }
  }
  const float scale = count && dev > 0 ? float(count / dev) : 1.0f;
  for (int i = 0; i < w * h; ++i) v[i] *= scale;
}

// Inserts c among the best kept (ascending unlike), if better than the worst.
void keep_best(Candidate* kept, int* count, int capacity, const Candidate& c) {
  int at = *count;
  while (at > 0 && c.unlike < kept[at - 1].unlike) --at;
  if (at >= capacity) return;
  for (int k = std::min(*count, capacity - 1); k > at; --k) kept[k] = kept[k - 1];
  kept[at] = c;
  *count = std::min(*count + 1, capacity);
}

// A normalised level as the search compares it: 1/1024 of the deviation
// per unit, and whether each cell is in view (-1) or not (0).
constexpr float kSearchOne = 1024;
void quantise(const float* v, const uint8_t* valid, int n, int16_t* out, int16_t* in) {
  for (int i = 0; i < n; ++i) {
    out[i] = int16_t(std::clamp(v[i] * kSearchOne, -16000.0f, 16000.0f));
    in[i] = int16_t(!valid || valid[i] ? -1 : 0);
  }
}

// The sum of |s - q| over the cells where q is in view, and their count:
// 16-bit lanes, which the compiler vectorises.
void add_unlike(const int16_t* __restrict s, const int16_t* __restrict q,
                const int16_t* __restrict in, int n, int32_t* sum, int32_t* count) {
  int32_t total = 0, cells = 0;
  for (int i = 0; i < n; ++i) {
    const int16_t d = int16_t(std::max(s[i], q[i]) - std::min(s[i], q[i]));
    total += d & in[i];
    cells -= in[i];
  }
  *sum += total;
  *count += cells;
}

// Every shift up to the reach, at each search scale, on the top level: the
// scene against the page scaled about the centre, both taken over their
// rows' light and to a unit deviation. The best distinct few, as
// alignments.
int search_top(const Level& P, const Level& S, const FrameGeometry& g, const Similarity& start,
               Candidate* out) {
  const int w = P.width, h = P.height, n = w * h;
  float v[kMaxTopCells];
  uint8_t qValid[kMaxTopCells];
  int16_t sq[kMaxTopCells], qq[kMaxTopCells], qIn[kMaxTopCells], unusedIn[kMaxTopCells];
  double sMean, sDev;
  spread_of(S.cells, nullptr, n, &sMean, &sDev);
  for (int i = 0; i < n; ++i) v[i] = S.cells[i];
  by_rows(v, nullptr, w, h);
  quantise(v, nullptr, n, sq, unusedIn);
  const LevelFrame f(P, g);
  const int reachX = int(std::ceil(g.reachX / P.cellPx)),
            reachY = int(std::ceil(g.reachY / P.cellPx));
  const int minCount = int(kMinOverlap * n);
  struct Scored {
    double score;
    int scale, dx, dy;
    double gain;
  };
  // The best few dozen, sorted; then the best distinct: a shift next to a
  // better one of any scale is the same alignment.
  constexpr int kBestCapacity = kSearchKept * 8;
  Scored best[kBestCapacity];
  int bestCount = 0;
  for (int si = 0; si < kSearchScaleCount; ++si) {
    const double scale = kSearchScales[si] * start.scale();
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i) {
        // The page's point that lands on cell (i, j) at this scale.
        const double x = f.x_of(i) / scale, y = f.y_of(j) / scale;
        qValid[j * w + i] = sample(P, f.u_of(x), f.v_of(y), &v[j * w + i]);
        if (!qValid[j * w + i]) v[j * w + i] = 0;
      }
    double qMean, qDev;
    spread_of(v, qValid, n, &qMean, &qDev);
    by_rows(v, qValid, w, h);
    quantise(v, qValid, n, qq, qIn);
    const int sx = int(std::lround(start.tx / P.cellPx)),
              sy = int(std::lround(start.ty / P.cellPx));
    for (int dy = sy - reachY; dy <= sy + reachY; ++dy)
      for (int dx = sx - reachX; dx <= sx + reachX; ++dx) {
        const int i0 = std::max(0, dx), i1 = std::min(w, w + dx);
        if (i1 <= i0) continue;
        int32_t sum = 0, count = 0;
        for (int j = std::max(0, dy); j < std::min(h, h + dy); ++j) {
          const int at = (j - dy) * w + i0 - dx;  // the page's cell under the scene's (i0, j)
          add_unlike(sq + j * w + i0, qq + at, qIn + at, i1 - i0, &sum, &count);
        }
        if (count < minCount) continue;
        const Scored s{double(sum) / count, si, dx, dy, sMean / qMean};
        int k = bestCount;
        while (k > 0 && s.score < best[k - 1].score) --k;
        if (k >= kBestCapacity) continue;
        for (int m = std::min(bestCount, kBestCapacity - 1); m > k; --m) best[m] = best[m - 1];
        best[k] = s;
        bestCount = std::min(bestCount + 1, kBestCapacity);
      }
  }
  int kept = 0;
  for (int k = 0; k < bestCount && kept < kSearchKept; ++k) {
    const Scored& s = best[k];
    bool distinct = true;
    for (int m = 0; m < k && distinct; ++m)
      if (std::abs(best[m].dx - s.dx) <= 1 && std::abs(best[m].dy - s.dy) <= 1) distinct = false;
    if (!distinct) continue;
    Candidate c;
    c.warp.a = kSearchScales[s.scale] * start.scale();
    c.warp.b = 0;
    c.warp.tx = s.dx * P.cellPx;
    c.warp.ty = s.dy * P.cellPx;
    c.light.gain = s.gain;
    c.unlike = s.score;
    out[kept++] = c;
  }
  return kept;
}

// Solves the symmetric system H x = b of n unknowns (Cholesky, H's upper
// triangle, a little added to the diagonal). false when H is singular.
bool solve(double H[6][6], const double* b, int n, double* x) {
  double L[6][6] = {};
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j <= i; ++j) {
      double s = H[j][i];
      if (i == j) s *= 1 + 1e-9;
      for (int k = 0; k < j; ++k) s -= L[i][k] * L[j][k];
      if (i == j) {
        if (!(s > 1e-12)) return false;
        L[i][i] = std::sqrt(s);
      } else {
        L[i][j] = s / L[j][j];
      }
    }
  }
  double y[6];
  for (int i = 0; i < n; ++i) {
    double s = b[i];
    for (int k = 0; k < i; ++k) s -= L[i][k] * y[k];
    y[i] = s / L[i][i];
  }
  for (int i = n - 1; i >= 0; --i) {
    double s = y[i];
    for (int k = i + 1; k < n; ++k) s -= L[k][i] * x[k];
    x[i] = s / L[i][i];
  }
  return true;
}

// The light between page and scene: a gain per band of the scene's rows
// (lamp flicker rolls through the rows as the sensor reads them), each the
// ratio of the sampled cells' products, smoothed over three bands.
constexpr int kMaxBands = 16;
struct BandGains {
  int bands = 1;
  double rowsPerBand = 1;
  double sp[kMaxBands] = {}, pp[kMaxBands] = {};
  double gain[kMaxBands] = {};
  BandGains(int sceneRows) {
    bands = std::clamp(sceneRows / 3, 1, kMaxBands);
    rowsPerBand = double(sceneRows) / bands;
  }
  int band_of(double v) const { return std::clamp(int((v + 0.5) / rowsPerBand), 0, bands - 1); }
  void add(int band, double s, double p) {
    sp[band] += s * p;
    pp[band] += p * p;
  }
  // The gains, and the whole view's.
  double fit() {
    double spAll = 0, ppAll = 0;
    for (int k = 0; k < bands; ++k) spAll += sp[k], ppAll += pp[k];
    const double all = ppAll > 0 ? spAll / ppAll : 1;
    double raw[kMaxBands];
    for (int k = 0; k < bands; ++k) raw[k] = pp[k] > 0 ? sp[k] / pp[k] : all;
    for (int k = 0; k < bands; ++k)
      gain[k] = 0.25 * (raw[std::max(k - 1, 0)] + 2 * raw[k] + raw[std::min(k + 1, bands - 1)]);
    return all;
  }
};

// The most page cells a step samples: kStepCells, give or take the
// rounding of the stride.
constexpr int kMaxStepCells = 2 * kStepCells;

// Gauss-Newton steps at one level from c: the scene sampled where the warp
// takes each page cell (a regular subset of them), against the page in the
// scene's light; the page's gradients give the step (inverse
// compositional: the page's view moved by the step, undone). The light is
// fitted anew before each step, a gain per band of rows (an offset would
// let a flat guess explain a misaligned view), and differences far beyond
// the last step's are weighted down. Updates c, its unlike and overlap from
// the last step's differences.
void refine(const Level& P, const Level& S, const FrameGeometry& g, bool similarity, int steps,
            Candidate* c) {
  const int w = P.width, h = P.height;
  if (w < 3 || h < 3) return;
  const LevelFrame f(P, g);
  // Coordinates from the centre in units of half the grid's longer side,
  // so that the unknowns are of like size.
  const double unit = 0.5 * std::max(w, h) * P.cellPx;
  const int stride = std::max(1, int(std::ceil(std::sqrt(double(w * h) / kStepCells))));
  const int first = similarity ? 0 : 2;  // shifts alone: the unknowns from the third on
  const int unknowns = 4 - first;
  float samples[kMaxStepCells];
  uint8_t bandOf[kMaxStepCells];
  double knee = kFirstKnee;
  for (int step = 0; step < steps; ++step) {
    // The scene where the warp takes the page's cells, and the light.
    BandGains light(S.height);
    int n = 0, visited = 0;
    for (int j = 1; j + 1 < h; j += stride) {
      const double y = f.y_of(j);
      for (int i = 1; i + 1 < w && n < kMaxStepCells; i += stride, ++visited) {
        double sx, sy;
        c->warp.map(f.x_of(i), y, &sx, &sy);
        const double u = f.u_of(sx), v = f.v_of(sy);
        if (!sample(S, u, v, &samples[n])) {
          bandOf[n++] = 0xFF;
          continue;
        }
        bandOf[n] = uint8_t(light.band_of(v));
        light.add(bandOf[n], samples[n], P.cells[j * w + i]);
        ++n;
      }
    }
    c->light.gain = light.fit();
    double H[6][6] = {}, b[6] = {};  // shift, scale and turn
    double unlikeSum = 0;
    int used = 0, k = 0;
    for (int j = 1; j + 1 < h; j += stride) {
      const double y = f.y_of(j);
      const float* row = P.cells + j * w;
      for (int i = 1; i + 1 < w && k < n; i += stride, ++k) {
        if (bandOf[k] == 0xFF) continue;
        ++used;
        const double gain = light.gain[bandOf[k]];
        const double p = row[i];
        const double e = samples[k] - gain * p;
        const double ae = std::fabs(e);
        unlikeSum += std::min(ae / gain, kUnlikeCap);
        const double weight = ae <= knee ? 1.0 : ae <= 3 * knee ? knee / ae : 0.0;
        if (weight == 0) continue;
        // The page's gradient per unit, in the scene's light.
        const double gx = (row[i + 1] - row[i - 1]) * 0.5 / P.cellPx * unit * gain;
        const double gy = (row[i + w] - row[i - w]) * 0.5 / P.cellPx * unit * gain;
        const double xn = f.x_of(i) / unit, yn = y / unit;
        const double col[4] = {gx * xn + gy * yn, gy * xn - gx * yn, gx, gy};
        for (int r = first; r < 4; ++r) {
          const double wr = weight * col[r];
          b[r - first] += wr * e;
          for (int q = r; q < 4; ++q) H[r - first][q - first] += wr * col[q];
        }
      }
    }
    c->overlap = visited ? double(used) / visited : 0;
    if (used < 8 || c->overlap < kMinOverlap) {
      c->unlike = kNoMatch;
      return;
    }
    c->unlike = unlikeSum / used;
    knee = std::max(kKneeFloor, 1.5 * c->unlike * c->light.gain);
    double d[4] = {};
    if (!solve(H, b, unknowns, d + first)) return;
    Similarity delta;
    delta.a = 1 + d[0];
    delta.b = d[1];
    delta.tx = d[2] * unit;
    delta.ty = d[3] * unit;
    c->warp = c->warp.after(delta.inverse());
    if (!(c->light.gain > kMinGain && c->light.gain < kMaxGain) ||
        !(c->warp.scale() > kMinScale && c->warp.scale() < kMaxScale)) {
      c->unlike = kNoMatch;
      return;
    }
    if (std::hypot(delta.tx, delta.ty) < kDoneShiftCells * P.cellPx &&
        std::hypot(d[0], d[1]) < kDoneScale)
      break;
  }
}

}  // namespace

size_t coarser_floats(int fineCells) { return size_t(fineCells) / 3 + 4 * kMaxLevels; }

void build_pyramid(const float* fine, int w, int h, double cellPx, float* coarser, Pyramid* p) {
  p->levels = 1;
  p->level[0] = {fine, w, h, cellPx};
  float* at = coarser;
  while (p->levels < kMaxLevels) {
    const Level& l = p->level[p->levels - 1];
    if (std::max(l.width, l.height) < kTopLongest || std::min(l.width, l.height) < 4) break;
    const int cw = l.width / 2, ch = l.height / 2;
    // Each coarser cell from the 4 x 4 finer ones about it, weighed
    // [1 3 3 1] / 8 each way (edges repeated): the 2 x 2 mean alone would
    // let print that alternates every cell alias into the coarser level.
    float across[kMaxCells];
    for (int j = 0; j < ch; ++j) {
      for (int i = 0; i < cw; ++i) at[j * cw + i] = 0;
      for (int k = 0; k < 4; ++k) {
        static const float kWeight[4] = {1 / 8.0f, 3 / 8.0f, 3 / 8.0f, 1 / 8.0f};
        const float* r = l.cells + std::clamp(2 * j - 1 + k, 0, l.height - 1) * l.width;
        for (int i = 0; i < cw; ++i)
          across[i] = 0.125f * (r[std::max(2 * i - 1, 0)] + r[std::min(2 * i + 2, l.width - 1)]) +
                      0.375f * (r[2 * i] + r[2 * i + 1]);
        for (int i = 0; i < cw; ++i) at[j * cw + i] += kWeight[k] * across[i];
      }
    }
    p->level[p->levels] = {at, cw, ch, 2 * l.cellPx};
    at += cw * ch;
    ++p->levels;
  }
}

Alignment register_scene(const Pyramid& page, const Pyramid& scene, const FrameGeometry& g,
                         const RegisterOptions& o, const Similarity& start) {
  Alignment result;
  const int levels = std::min(page.levels, scene.levels);
  if (levels == 0 || page.level[0].width < 3 || page.level[0].height < 3) return result;
  // The search runs on the coarsest level.
  const int top = levels - 1;
  const Level& P = page.level[top];
  const Level& S = scene.level[top];
  Candidate kept[kSearchKept + 1];
  int count = 0;
  Candidate from;
  from.warp = start;
  {
    double pm, pd, sm, sd;
    spread_of(P.cells, nullptr, P.width * P.height, &pm, &pd);
    spread_of(S.cells, nullptr, S.width * S.height, &sm, &sd);
    from.light.gain = sm / pm;
  }
  kept[count++] = from;
  if (P.width * P.height <= kMaxTopCells) {
    Candidate found[kSearchKept];
    const int n = search_top(P, S, g, start, found);
    for (int k = 0; k < n; ++k) {
      if (!o.similarity) found[k].warp.a = start.a, found[k].warp.b = start.b;
      kept[count++] = found[k];
    }
  }
  // Each kept alignment refined at the top, the best few a level down, one
  // fewer each level after, the best to the fine cells.
  Candidate ranked[kSearchKept + 1];
  int ranks = 0;
  for (int k = 0; k < count; ++k) {
    refine(P, S, g, o.similarity, 3, &kept[k]);
    keep_best(ranked, &ranks, kSearchKept + 1, kept[k]);
  }
  int alive = std::min(ranks, kRefinedKept);
  for (int l = top - 1; l >= 0; --l) {
    Candidate next[kRefinedKept];
    int n = 0;
    for (int k = 0; k < alive; ++k) {
      if (ranked[k].unlike >= kNoMatch) continue;
      refine(page.level[l], scene.level[l], g, o.similarity, 2, &ranked[k]);
      keep_best(next, &n, kRefinedKept, ranked[k]);
    }
    if (n == 0) return result;
    alive = std::max(1, n - 1);
    for (int k = 0; k < n; ++k) ranked[k] = next[k];
  }
  const Candidate& best = ranked[0];
  if (best.unlike >= kNoMatch) return result;
  result.warp = best.warp;
  result.light = best.light;
  result.unlike = best.unlike;
  result.overlap = best.overlap;
  return result;
}

void warp_onto_page(const Level& P, const Level& S, const FrameGeometry& g, const Alignment& a,
                    float* out, uint8_t* valid) {
  const LevelFrame f(P, g);
  const int w = P.width, h = P.height;
  const float gainInverse = float(1 / a.light.gain);
  // Along a row of page cells the scene's place moves by (a, b) cells.
  const float du = float(a.warp.a), dv = float(a.warp.b);
  const float uMax = float(S.width - 1), vMax = float(S.height - 1);
  for (int j = 0; j < h; ++j) {
    double sx, sy;
    a.warp.map(f.x_of(0), f.y_of(j), &sx, &sy);
    float u = float(f.u_of(sx)), v = float(f.v_of(sy));
    const float* page = P.cells + j * w;
    for (int i = 0; i < w; ++i, u += du, v += dv) {
      const bool in = u >= 0 && v >= 0 && u <= uMax && v <= vMax;
      valid[j * w + i] = uint8_t(in);
      if (!in) {
        out[j * w + i] = page[i];
        continue;
      }
      const int iu = std::min(int(u), S.width - 2), iv = std::min(int(v), S.height - 2);
      const float fu = u - float(iu), fv = v - float(iv);
      const float* p = S.cells + iv * S.width + iu;
      const float top = p[0] + fu * (p[1] - p[0]);
      const float bottom = p[S.width] + fu * (p[S.width + 1] - p[S.width]);
      out[j * w + i] = (top + fv * (bottom - top)) * gainInverse;
    }
  }
}

}  // namespace steady
}  // namespace qm
