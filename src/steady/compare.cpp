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

// The cells that the light fit and the slowly tracked estimates (noise,
// tremor) are read from: one in four, spread evenly (a row's start moves by
// two cells a row). Enough for their bands and percentiles, at a quarter of
// the cost. Returns how many.
template <typename F>
int for_fit_cells(const Grid& g, F f) {
  int n = 0;
  for (int y = 0; y < g.height; ++y)
    for (int x = (2 * y) & 3; x < g.width; x += 4, ++n) f(g.at(x, y), y);
  return n;
}

// Gains a cell row, cur over pred, over the cells within a fifth of their
// prediction (flicker moves no cell more), smoothed over three rows: flicker
// bands span many.
void fit_row_gains(const Grid& g, const Cell* cur, const Cell* ref, const ToneCurve& curve,
                   int32_t* rowGain) {
  int64_t rowCur[130] = {}, rowPred[130] = {}, rowN[130] = {};
  for_fit_cells(g, [&](int i, int y) {
    const int p = curve.at(ref[i]);
    if (std::abs(cur[i] - p) * 5 > p + 4 * kCellOne) return;
    rowCur[y] += cur[i];
    rowPred[y] += p;
    rowN[y] += 1;
  });
  double gain[130];
  const int64_t minCells = std::max(2, g.width / 16);
  for (int y = 0; y < g.height; ++y)
    gain[y] = rowN[y] >= minCells && rowPred[y] > 0 ? double(rowCur[y]) / double(rowPred[y]) : 1.0;
  for (int y = 0; y < g.height; ++y) {
    const double up = gain[std::max(y - 1, 0)], down = gain[std::min(y + 1, g.height - 1)];
    const double smooth = (up + 2 * gain[y] + down) / 4;
    rowGain[y] = int32_t(std::clamp(smooth, 0.85, 1.15) * 1024 + 0.5);
  }
}

void identity(const Grid& g, ToneCurve* curve, int32_t* rowGain) {
  for (int i = 0; i < kLutSize; ++i) curve->lut[i] = int16_t(std::min(i << kLutShift, kMaxCell));
  std::fill(rowGain, rowGain + g.height, 1024);
}

// The light fit: a first tone curve over all cells, the row gains against
// it, then the curve again over the cells that curve and gains explain (a
// moving hand or leaf is left out), fitted to the cells with the bands taken
// off. Returns the gain of the scene's brightness.
double fit_light(const Grid& g, const Cell* cur, const Cell* ref, int tolerance, ToneCurve* curve,
                 int32_t* rowGain) {
  Bands bands;
  bands.clear();
  const int sampled = for_fit_cells(g, [&](int i, int) { bands.add(ref[i], cur[i]); });
  if (!build_curve(bands, curve)) {
    identity(g, curve, rowGain);
    return 1.0;
  }
  fit_row_gains(g, cur, ref, *curve, rowGain);

  Bands inliers;
  inliers.clear();
  int32_t unband[130];  // 2^20 over each row's gain
  for (int y = 0; y < g.height; ++y) unband[y] = (1 << 20) / rowGain[y];
  for_fit_cells(g, [&](int i, int y) {
    const int unbanded = (int32_t(cur[i]) * unband[y] + 512) >> 10;
    if (std::abs(unbanded - curve->at(ref[i])) > tolerance) return;
    inliers.add(ref[i], std::min(unbanded, kMaxCell));
  });
  int64_t n = 0, sumRef = 0, sumCur = 0;
  for (int b = 0; b < kBands; ++b) {
    n += inliers.n[b];
    sumRef += inliers.ref[b];
    sumCur += inliers.cur[b];
  }
  // Too little is explained by a light change: take none.
  if (n * 4 < sampled || !build_curve(inliers, curve)) {
    identity(g, curve, rowGain);
    return 1.0;
  }
  return sumRef > 0 ? double(sumCur) / double(sumRef) : 1.0;
}

void predict(const Grid& g, const Cell* ref, const ToneCurve* curve, const int32_t* rowGain,
             Cell* pred) {
  for (int y = 0; y < g.height; ++y) {
    const Cell* __restrict r = ref + g.at(0, y);
    Cell* __restrict p = pred + g.at(0, y);
    if (!curve) {
      std::memcpy(p, r, sizeof(Cell) * size_t(g.width));
      continue;
    }
    const int32_t gain = rowGain[y];
    const int w = g.width;
    for (int x = 0; x < w; ++x)
      p[x] = Cell(std::min((int32_t(curve->at(r[x])) * gain + 512) >> 10, int32_t(kMaxCell)));
  }
  replicate_border(g, pred);
}

// Marks the changed cells: the difference beyond the threshold after taking
// off what a shift of up to shake/256 of a cell towards any neighbour would
// explain, and texture/256 of the cell's contrast with its neighbours (a
// textured cell changes most under handheld tremor). Counts the large
// changes too.
int mark_changes(const Grid& g, const Cell* cur, const Cell* pred, const CompareOptions& o,
                 const uint8_t* ignore, uint8_t* mask, int* large) {
  const int st = g.stride(), texture = o.texture, shake = o.shake, threshold = o.threshold;
  const int w = g.width;
  int changed = 0, big = 0;
  for (int y = 0; y < g.height; ++y) {
    const int i0 = g.at(0, y);
    const Cell* __restrict c = cur + i0;
    const Cell* __restrict p = pred + i0;
    const uint8_t* __restrict skip = ignore + i0;
    uint8_t* __restrict m = mask + i0;
    for (int x = 0; x < w; ++x) {
      const int v = p[x];
      const int lo =
          std::min(std::min(std::min(p[x - 1], p[x + 1]), std::min(p[x - st], p[x + st])), p[x]);
      const int hi =
          std::max(std::max(std::max(p[x - 1], p[x + 1]), std::max(p[x - st], p[x + st])), p[x]);
      const int textured = ((hi - lo) * texture) >> 8;
      const int above = v + (((hi - v) * shake) >> 8) + textured;
      const int below = v - (((v - lo) * shake) >> 8) - textured;
      const int excess = std::max(c[x] - above, below - c[x]);
      const int on = excess > threshold;
      const int counted = skip[x] ? 0 : 1;
      m[x] = uint8_t(on);
      changed += on & counted;
      big += (excess > 4 * threshold + (hi - lo)) & counted;
    }
  }
  *large = big;
  return changed;
}

// 32 over a contrast of c sixteenths (c >> 4 levels), for ratios without a
// division a cell.
struct Reciprocals {
  float of[256];
  Reciprocals() {
    of[0] = 0;
    for (int i = 1; i < 256; ++i) of[i] = 32.0f / float(i * kCellOne);
  }
};

// The texture share that forgives nearly all the change of the contrasted
// cells: their 85th percentile of (|difference| - threshold) / contrast,
// twice over (a few cells changing for real, a curling leaf, stay above it).
// 0 when too few cells have contrast.
double tremor_of(const Grid& g, const Cell* cur, const Cell* pred, int threshold) {
  static const Reciprocals kReciprocal;
  constexpr int kBins = 64;  // ratios in 1/32, up to 2
  int histogram[kBins] = {};
  int n = 0;
  const int st = g.stride();
  for_fit_cells(g, [&](int i, int) {
    const Cell* p = pred;
    const int lo =
        std::min({int(p[i]), int(p[i - 1]), int(p[i + 1]), int(p[i - st]), int(p[i + st])});
    const int hi =
        std::max({int(p[i]), int(p[i - 1]), int(p[i + 1]), int(p[i - st]), int(p[i + st])});
    if (hi - lo < 4 * kCellOne) return;
    const int excess = std::max(std::abs(cur[i] - p[i]) - threshold, 0);
    const int bin = int(float(excess) * kReciprocal.of[(hi - lo) >> 4]);
    ++histogram[std::min(bin, kBins - 1)];
    ++n;
  });
  if (n < 16) return 0;
  int bin = 0;
  for (int seen = 0; bin < kBins && (seen += histogram[bin]) * 20 < n * 17;) ++bin;
  return 2.0 * (bin + 1) * 256 / 32.0;
}

// The spread of the differences, from their median: robust while fewer than
// half the cells change. In quarters of a level up to 64 levels.
double difference_spread(const Grid& g, const Cell* cur, const Cell* pred) {
  constexpr int kBins = 256;
  int histogram[kBins] = {};
  int n = 0;
  for_fit_cells(g, [&](int i, int) {
    ++histogram[std::min(std::abs(cur[i] - pred[i]) >> 2, kBins - 1)];
    ++n;
  });
  int bin = 0;
  for (int seen = 0; bin < kBins && (seen += histogram[bin]) * 2 < n;) ++bin;
  // The median of |d| is 0.6745 sigma; a bin's middle stands for it.
  return (bin + 0.5) * 4 / 0.6745;
}

// Changed cells with at least one changed neighbour of eight.
int despeckled(const Grid& g, const uint8_t* mask, const uint8_t* ignore) {
  const int st = g.stride(), w = g.width;
  int kept = 0;
  for (int y = 0; y < g.height; ++y) {
    const uint8_t* __restrict m = mask + g.at(0, y);
    const uint8_t* __restrict skip = ignore + g.at(0, y);
    for (int x = 0; x < w; ++x) {
      const int around = m[x - st - 1] | m[x - st] | m[x - st + 1] | m[x - 1] | m[x + 1] |
                         m[x + st - 1] | m[x + st] | m[x + st + 1];
      kept += m[x] & around & (skip[x] ? 0 : 1);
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
  // Cells left out: none, unless the caller says so.
  static const uint8_t kNone[(128 + 2) * (128 + 2)] = {};
  const uint8_t* ignore = s.ignore ? s.ignore : kNone;
  int large = 0;
  r.changed = mark_changes(g, cur, s.pred, o, ignore, s.mask, &large);
  if (o.despeckle && r.changed > 0) r.changed = despeckled(g, s.mask, ignore);
  r.share = double(r.changed) / double(g.cells());
  r.large = double(large) / double(g.cells());
  r.spread = difference_spread(g, cur, s.pred);
  r.tremor = tremor_of(g, cur, s.pred, o.threshold);
  return r;
}

}  // namespace steady
}  // namespace qm
