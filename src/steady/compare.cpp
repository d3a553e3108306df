// The comparison of the working image with a reference: light, differences,
// specks. Loops run over the padded images row by row, so that the compiler
// can vectorise them. Cell values and thresholds are in sixteenths of a grey
// level (kCellOne), row gains in 1/1024 (kGainOne), the shake and tremor
// allowances in 1/256 (kAllowanceOne).
#include "steady/compare.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "steady/limits.h"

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
constexpr int kBands = 32;                 // bands of 8 grey levels
constexpr int kBandShift = 7;              // sixteenths to a band
constexpr int kLutShift = kToneStepShift;  // sixteenths to a step of the curve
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
  int16_t lut[kLutSize];  // sixteenths, at every half level of the reference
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
// two cells per row). Enough for their bands and percentiles, at a quarter
// of the cost. Returns how many.
template <typename F>
int for_fit_cells(const Grid& g, F f) {
  int n = 0;
  for (int y = 0; y < g.height; ++y)
    for (int x = (2 * y) & 3; x < g.width; x += 4, ++n) f(g.at(x, y), y);
  return n;
}

// Gains per cell row, cur over pred, over the cells within a fifth of their
// prediction (flicker moves no cell more), smoothed over three rows: flicker
// bands span many.
void fit_row_gains(const Grid& g, const Cell* cur, const Cell* ref, const ToneCurve& curve,
                   int32_t* rowGain1024) {
  static_assert(kMaxPaddedSide >= kMaxCells, "a row's sums per cell row of the largest grid");
  int64_t rowCur[kMaxPaddedSide] = {}, rowPred[kMaxPaddedSide] = {}, rowN[kMaxPaddedSide] = {};
  for_fit_cells(g, [&](int i, int y) {
    const int p = curve.at(ref[i]);
    if (std::abs(cur[i] - p) * 5 > p + 4 * kCellOne) return;
    rowCur[y] += cur[i];
    rowPred[y] += p;
    rowN[y] += 1;
  });
  double gain[kMaxPaddedSide];
  const int64_t minCells = std::max(2, g.width / 16);
  for (int y = 0; y < g.height; ++y)
    gain[y] = rowN[y] >= minCells && rowPred[y] > 0 ? double(rowCur[y]) / double(rowPred[y]) : 1.0;
  for (int y = 0; y < g.height; ++y) {
    const double up = gain[std::max(y - 1, 0)], down = gain[std::min(y + 1, g.height - 1)];
    const double smooth = (up + 2 * gain[y] + down) / 4;
    rowGain1024[y] = int32_t(std::clamp(smooth, 0.85, 1.15) * kGainOne + 0.5);
  }
}

void identity(const Grid& g, ToneCurve* curve, int32_t* rowGain1024) {
  for (int i = 0; i < kLutSize; ++i) curve->lut[i] = int16_t(std::min(i << kLutShift, kMaxCell));
  std::fill(rowGain1024, rowGain1024 + g.height, kGainOne);
}

// The light fit: a first tone curve over all cells, the row gains against
// it, then the curve again over the cells that curve and gains explain (a
// moving hand or leaf is left out), fitted to the cells with the bands taken
// off. Returns the gain of the scene's brightness.
double fit_light(const Grid& g, const Cell* cur, const Cell* ref, int toleranceSixteenths,
                 ToneCurve* curve, int32_t* rowGain1024) {
  Bands bands;
  bands.clear();
  const int sampled = for_fit_cells(g, [&](int i, int) { bands.add(ref[i], cur[i]); });
  if (!build_curve(bands, curve)) {
    identity(g, curve, rowGain1024);
    return 1.0;
  }
  fit_row_gains(g, cur, ref, *curve, rowGain1024);

  Bands inliers;
  inliers.clear();
  int32_t inverseGain1024[kMaxPaddedSide];  // one over each row's gain, 1/1024
  for (int y = 0; y < g.height; ++y) inverseGain1024[y] = kGainOne * kGainOne / rowGain1024[y];
  for_fit_cells(g, [&](int i, int y) {
    const int unbanded = (int32_t(cur[i]) * inverseGain1024[y] + kGainOne / 2) >> kGainShift;
    if (std::abs(unbanded - curve->at(ref[i])) > toleranceSixteenths) return;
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
    identity(g, curve, rowGain1024);
    return 1.0;
  }
  return sumRef > 0 ? double(sumCur) / double(sumRef) : 1.0;
}

void predict(const Grid& g, const Cell* ref, const ToneCurve* curve, const int32_t* rowGain1024,
             Cell* pred) {
  for (int y = 0; y < g.height; ++y) {
    const Cell* __restrict r = ref + g.at(0, y);
    Cell* __restrict p = pred + g.at(0, y);
    if (!curve) {
      std::memcpy(p, r, sizeof(Cell) * size_t(g.width));
      continue;
    }
    const int32_t gain = rowGain1024[y];
    const int w = g.width;
    for (int x = 0; x < w; ++x)
      p[x] = Cell(std::min((int32_t(curve->at(r[x])) * gain + kGainOne / 2) >> kGainShift,
                           int32_t(kMaxCell)));
  }
  replicate_border(g, pred);
}

// Marks the changed cells: the difference beyond the threshold after taking
// off what a shift of up to shake256/256 of a cell towards any neighbour would
// explain, and tremor256/256 of the cell's contrast with its neighbours (a
// textured cell changes most under handheld tremor). Counts the large
// changes too.
int mark_changes(const Grid& g, const Cell* cur, const Cell* pred, const CompareOptions& o,
                 const uint8_t* left, uint8_t* changed, int* large) {
  const int st = g.stride(), tremor = o.tremor256, shake = o.shake256,
            threshold = o.thresholdSixteenths;
  const int w = g.width;
  int counted = 0, big = 0;
  for (int y = 0; y < g.height; ++y) {
    const int i0 = g.at(0, y);
    const Cell* __restrict c = cur + i0;
    const Cell* __restrict p = pred + i0;
    const uint8_t* __restrict skip = left + i0;
    uint8_t* __restrict m = changed + i0;
    for (int x = 0; x < w; ++x) {
      const int v = p[x];
      const int lo =
          std::min(std::min(std::min(p[x - 1], p[x + 1]), std::min(p[x - st], p[x + st])), p[x]);
      const int hi =
          std::max(std::max(std::max(p[x - 1], p[x + 1]), std::max(p[x - st], p[x + st])), p[x]);
      const int forgiven = ((hi - lo) * tremor) >> kAllowanceShift;
      const int above = v + (((hi - v) * shake) >> kAllowanceShift) + forgiven;
      const int below = v - (((v - lo) * shake) >> kAllowanceShift) - forgiven;
      const int excess = std::max(c[x] - above, below - c[x]);
      const int on = excess > threshold;
      const int counts = skip[x] ? 0 : 1;
      m[x] = uint8_t(on);
      counted += on & counts;
      big += (excess > 4 * threshold + (hi - lo)) & counts;
    }
  }
  *large = big;
  return counted;
}

// The tremor's ratios, change over contrast, are binned in 1/32 up to 2.
constexpr int kRatioSteps = 32;

// kRatioSteps over a contrast of c sixteenths (c >> 4 whole levels), for
// ratios without a division per cell.
struct Reciprocals {
  static_assert((kMaxCell >> 4) < 256, "a contrast in whole levels indexes the table");
  float of[256];
  Reciprocals() {
    of[0] = 0;
    for (int i = 1; i < 256; ++i) of[i] = float(kRatioSteps) / float(i * kCellOne);
  }
};

// The tremor allowance that forgives nearly all the change of the contrasted
// cells: their 85th percentile of (|difference| - threshold) / contrast,
// twice over (a few cells changing for real, a curling leaf, stay above it),
// in 1/256. 0 when too few cells have contrast.
double tremor_of(const Grid& g, const Cell* cur, const Cell* pred, int thresholdSixteenths) {
  static const Reciprocals kReciprocal;
  constexpr int kBins = 2 * kRatioSteps;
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
    const int excess = std::max(std::abs(cur[i] - p[i]) - thresholdSixteenths, 0);
    const int bin = int(float(excess) * kReciprocal.of[(hi - lo) >> 4]);
    ++histogram[std::min(bin, kBins - 1)];
    ++n;
  });
  if (n < 16) return 0;
  int bin = 0;
  for (int seen = 0; bin < kBins && (seen += histogram[bin]) * 20 < n * 17;) ++bin;
  return 2.0 * (bin + 1) * kAllowanceOne / double(kRatioSteps);
}

// The spread of the differences, from their median: robust while fewer than
// half the cells change. Binned in quarter levels (4 sixteenths) up to 64
// levels; returned in sixteenths.
double difference_spread(const Grid& g, const Cell* cur, const Cell* pred) {
  constexpr int kQuarterShift = 2;  // sixteenths to quarter levels
  constexpr int kSixteenthsPerBin = 1 << kQuarterShift;
  constexpr int kBins = 256;
  int histogram[kBins] = {};
  int n = 0;
  for_fit_cells(g, [&](int i, int) {
    ++histogram[std::min(std::abs(cur[i] - pred[i]) >> kQuarterShift, kBins - 1)];
    ++n;
  });
  int bin = 0;
  for (int seen = 0; bin < kBins && (seen += histogram[bin]) * 2 < n;) ++bin;
  // The median of |d| is 0.6745 sigma; a bin's middle stands for it.
  return (bin + 0.5) * kSixteenthsPerBin / 0.6745;
}

// Changed cells with at least one changed neighbour of eight.
int despeckled(const Grid& g, const uint8_t* changed, const uint8_t* left) {
  const int st = g.stride(), w = g.width;
  int kept = 0;
  for (int y = 0; y < g.height; ++y) {
    const uint8_t* __restrict m = changed + g.at(0, y);
    const uint8_t* __restrict skip = left + g.at(0, y);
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
  if (o.fitLight) {
    const int toleranceSixteenths = std::max(3 * o.thresholdSixteenths, 6 * kCellOne);
    r.brighterBy = fit_light(g, cur, ref, toleranceSixteenths, &curve, s.rowGain1024) - 1.0;
    fitted = &curve;
  }
  predict(g, ref, fitted, s.rowGain1024, s.predicted);

  std::memset(s.changed, 0, size_t(g.padded()));
  // Cells left out: none, unless the caller says so.
  static const uint8_t kNone[kMaxPaddedSide * kMaxPaddedSide] = {};
  const uint8_t* left = s.left ? s.left : kNone;
  int large = 0;
  r.changedCells = mark_changes(g, cur, s.predicted, o, left, s.changed, &large);
  if (o.despeckle && r.changedCells > 0) r.changedCells = despeckled(g, s.changed, left);
  r.changedShare = double(r.changedCells) / double(g.cells());
  r.largeShare = double(large) / double(g.cells());
  r.spreadSixteenths = difference_spread(g, cur, s.predicted);
  r.tremor256 = tremor_of(g, cur, s.predicted, o.thresholdSixteenths);
  return r;
}

}  // namespace steady
}  // namespace qm
