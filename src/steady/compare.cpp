// The comparison of the working image with a reference: light, differences,
// specks. Loops run over the padded images row by row, so that the compiler
// can vectorise them.
#include "steady/compare.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace qm {
namespace steady {
namespace {

constexpr int kMaxCell = 255 * kCellOne;

// The tone curve: cur as a function of ref, fitted from the cells as a
// monotone, piecewise linear map through the mean of each band of reference
// values. A curve, not a gain: exposure moves dark and bright pixels
// differently once bright paper clips at 255. Its slope is bounded, so a
// surface that covers the whole view (all cells one value) is not a light
// change.
constexpr int kBands = 32;     // bands of 8 grey levels
constexpr int kBandShift = 7;  // sixteenths to a band
constexpr int kLutShift = 3;   // the curve at every half level
constexpr int kLutSize = (kMaxCell >> kLutShift) + 2;
constexpr double kMinSlope = 0.25, kMaxSlope = 4.0;
constexpr int kMinBandCells = 3;

struct Bands {
  int64_t n[kBands], ref[kBands], cur[kBands];
  void clear() {
    std::memset(n, 0, sizeof n);
    std::memset(ref, 0, sizeof ref);
    std::memset(cur, 0, sizeof cur);
  }
  void add(int r, int c) {
    const int b = r >> kBandShift;
    n[b] += 1;
    ref[b] += r;
    cur[b] += c;
  }
};

struct ToneCurve {
  int16_t lut[kLutSize];
  int at(int ref) const { return lut[(ref + (1 << (kLutShift - 1))) >> kLutShift]; }
};

// Knots at the bands' means, monotone and within the slope bounds; the curve
// goes on with slope 1 past the first and the last knot. false when no band
// has cells enough.
bool build_curve(const Bands& b, ToneCurve* t) {
  double kr[kBands], kc[kBands];
  int knots = 0;
  for (int i = 0; i < kBands; ++i) {
    if (b.n[i] < kMinBandCells) continue;
    const double r = double(b.ref[i]) / double(b.n[i]);
    double c = double(b.cur[i]) / double(b.n[i]);
    if (knots > 0) {
      const double dr = std::max(r - kr[knots - 1], 1.0);
      c = std::clamp(c, kc[knots - 1] + kMinSlope * dr, kc[knots - 1] + kMaxSlope * dr);
    }
    kr[knots] = r;
    kc[knots] = c;
    ++knots;
  }
  if (knots == 0) return false;
  int k = 0;
  for (int i = 0; i < kLutSize; ++i) {
    const double r = double(i << kLutShift);
    while (k + 1 < knots && kr[k + 1] <= r) ++k;
    double c;
    if (r <= kr[0])
      c = kc[0] + (r - kr[0]);
    else if (k + 1 >= knots)
      c = kc[knots - 1] + (r - kr[knots - 1]);
    else
      c = kc[k] + (kc[k + 1] - kc[k]) * (r - kr[k]) / (kr[k + 1] - kr[k]);
    t->lut[i] = int16_t(std::clamp(c + 0.5, 0.0, double(kMaxCell)));
  }
  return true;
}

// Every second cell, in a checkerboard: enough for the fit, at half the cost.
template <typename F>
void for_fit_cells(const Grid& g, F f) {
  for (int y = 0; y < g.height; ++y)
    for (int x = y & 1; x < g.width; x += 2) f(g.at(x, y), y);
}

// The light fit: the tone curve, then a gain a cell row for the bands of
// lamp flicker, both over the cells that the first curve explains (a moving
// hand or leaf is left out). Returns the gain of the reference's brightness.
void identity(const Grid& g, ToneCurve* curve, int32_t* rowGain) {
  for (int i = 0; i < kLutSize; ++i) curve->lut[i] = int16_t(std::min(i << kLutShift, kMaxCell));
  std::fill(rowGain, rowGain + g.height, 1024);
}

double fit_light(const Grid& g, const Cell* cur, const Cell* ref, int tolerance, ToneCurve* curve,
                 int32_t* rowGain) {
  Bands bands;
  bands.clear();
  for_fit_cells(g, [&](int i, int) { bands.add(ref[i], cur[i]); });
  if (!build_curve(bands, curve)) {
    identity(g, curve, rowGain);
    return 1.0;
  }

  int64_t rowCur[130] = {}, rowPred[130] = {}, rowN[130] = {};
  Bands inliers;
  inliers.clear();
  for_fit_cells(g, [&](int i, int y) {
    const int p = curve->at(ref[i]);
    if (std::abs(cur[i] - p) > tolerance) return;
    inliers.add(ref[i], cur[i]);
    rowCur[y] += cur[i];
    rowPred[y] += p;
    rowN[y] += 1;
  });
  int64_t n = 0;
  for (int b = 0; b < kBands; ++b) n += inliers.n[b];
  // Too little is explained by a light change: take none.
  if (n * 4 < int64_t(g.cells()) / 2 || !build_curve(inliers, curve)) {
    identity(g, curve, rowGain);
    return 1.0;
  }
  // Row gains, then smoothed over three rows: flicker bands span many.
  double gain[130];
  const int64_t minCells = std::max(2, g.width / 8);
  for (int y = 0; y < g.height; ++y)
    gain[y] = rowN[y] >= minCells && rowPred[y] > 0 ? double(rowCur[y]) / double(rowPred[y]) : 1.0;
  for (int y = 0; y < g.height; ++y) {
    const double up = gain[std::max(y - 1, 0)], down = gain[std::min(y + 1, g.height - 1)];
    const double smooth = (up + 2 * gain[y] + down) / 4;
    rowGain[y] = int32_t(std::clamp(smooth, 0.85, 1.15) * 1024 + 0.5);
  }
  int64_t sumRef = 0, sumCur = 0;
  for (int b = 0; b < kBands; ++b) {
    sumRef += inliers.ref[b];
    sumCur += inliers.cur[b];
  }
  return sumRef > 0 ? double(sumCur) / double(sumRef) : 1.0;
}

void predict(const Grid& g, const Cell* ref, const ToneCurve* curve, const int32_t* rowGain,
             Cell* pred) {
  for (int y = 0; y < g.height; ++y) {
    const Cell* r = ref + g.at(0, y);
    Cell* p = pred + g.at(0, y);
    if (!curve) {
      std::memcpy(p, r, sizeof(Cell) * size_t(g.width));
      continue;
    }
    const int32_t gain = rowGain[y];
    for (int x = 0; x < g.width; ++x)
      p[x] = Cell(std::min((int32_t(curve->at(r[x])) * gain + 512) >> 10, int32_t(kMaxCell)));
  }
  replicate_border(g, pred);
}

// Marks the changed cells: the difference beyond the threshold after taking
// off what a shift of up to shake/256 of a cell towards any neighbour would
// explain. Sums |difference| below the cap for the noise estimate.
int mark_changes(const Grid& g, const Cell* cur, const Cell* pred, int shake, int threshold,
                 int cap, uint8_t* mask, int64_t* sumDiff, int64_t* count) {
  const int st = g.stride();
  int changed = 0;
  int64_t sum = 0, n = 0;
  for (int y = 0; y < g.height; ++y) {
    const int i0 = g.at(0, y);
    const Cell* c = cur + i0;
    const Cell* p = pred + i0;
    uint8_t* m = mask + i0;
    for (int x = 0; x < g.width; ++x) {
      const int v = p[x];
      const int lo = std::min(std::min(p[x - 1], p[x + 1]), std::min(p[x - st], p[x + st]));
      const int hi = std::max(std::max(p[x - 1], p[x + 1]), std::max(p[x - st], p[x + st]));
      const int above = v + (((hi > v ? hi - v : 0) * shake) >> 8);
      const int below = v - (((v > lo ? v - lo : 0) * shake) >> 8);
      const int excess = std::max(c[x] - above, below - c[x]);
      const int on = excess > threshold;
      m[x] = uint8_t(on);
      changed += on;
      const int d = std::abs(c[x] - v);
      const int small = d < cap;
      sum += small ? d : 0;
      n += small;
    }
  }
  *sumDiff = sum;
  *count = n;
  return changed;
}

// Changed cells with at least one changed neighbour of eight.
int despeckled(const Grid& g, const uint8_t* mask) {
  const int st = g.stride();
  int kept = 0;
  for (int y = 0; y < g.height; ++y) {
    const uint8_t* m = mask + g.at(0, y);
    for (int x = 0; x < g.width; ++x) {
      const int around = m[x - st - 1] | m[x - st] | m[x - st + 1] | m[x - 1] | m[x + 1] |
                         m[x + st - 1] | m[x + st] | m[x + st + 1];
      kept += m[x] & around;
    }
  }
  return kept;
}

}  // namespace

Comparison compare(const Grid& g, const Cell* cur, const Cell* ref, const CompareOptions& o,
                   const CompareScratch& s) {
  Comparison r;
  ToneCurve curve;
  const ToneCurve* fitted = nullptr;
  if (o.light) {
    const int tolerance = std::max(3 * o.threshold, 6 * kCellOne);
    r.light = fit_light(g, cur, ref, tolerance, &curve, s.rowGain) - 1.0;
    fitted = &curve;
  }
  predict(g, ref, fitted, s.rowGain, s.pred);

  std::memset(s.mask, 0, size_t(g.padded()));
  const int cap = std::max(3 * o.threshold, 3 * kCellOne);
  int64_t sum = 0, n = 0;
  r.changed = mark_changes(g, cur, s.pred, o.shake, o.threshold, cap, s.mask, &sum, &n);
  if (o.despeckle && r.changed > 0) r.changed = despeckled(g, s.mask);
  r.share = double(r.changed) / double(g.cells());
  // The mean absolute difference of a normal spread is 0.7979 sigma.
  r.spread = n > 0 ? 1.2533 * double(sum) / double(n) : 0.0;
  return r;
}

}  // namespace steady
}  // namespace qm
