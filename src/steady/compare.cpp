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
};

// Bands filled cell by cell in four copies taken in turn, added up at the
// end: most cells of a page fall in the paper's band, and one copy would
// make each cell's sums wait on the last cell's. A copy's sums fit 32 bits
// (the largest grid's cells at the brightest value), a band's three side by
// side.
class BandSums {
 public:
  BandSums() { std::memset(copies_, 0, sizeof copies_); }
  void add(int i, int r, int c) {
    Band& band = copies_[(i >> 2) & (kCopies - 1)][r >> kBandShift];
    band.n += 1;
    band.ref += r;
    band.cur += c;
  }
  Bands total() const {
    Bands t;
    t.clear();
    for (const auto& copy : copies_)
      for (int b = 0; b < kBands; ++b) {
        t.n[b] += copy[b].n;
        t.ref[b] += copy[b].ref;
        t.cur[b] += copy[b].cur;
      }
    return t;
  }

 private:
  static_assert(int64_t(kMaxCells) * kMaxCells * kMaxCell <= INT32_MAX, "a band's sum in 32 bits");
  static constexpr int kCopies = 4;
  struct Band {
    int32_t n, ref, cur;
  };
  Band copies_[kCopies][kBands];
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
  // The table a stretch of the curve at a time, each entry from its knots
  // as one expression: the same doubles, rounded the same way, as a search
  // for the knots of every entry gives, without it.
  auto cell = [](double c) { return int16_t(std::clamp(c + 0.5, 0.0, double(kMaxCell))); };
  auto ref = [](int i) { return double(i << kLutShift); };
  int i = 0;
  for (; i < kLutSize && ref(i) <= kr[0]; ++i) t->lut[i] = cell(kc[0] + (ref(i) - kr[0]));
  for (int k = 0; k + 1 < knots; ++k) {
    const double dc = kc[k + 1] - kc[k], dr = kr[k + 1] - kr[k];
    for (; i < kLutSize && ref(i) < kr[k + 1]; ++i)
      t->lut[i] = cell(kc[k] + dc * (ref(i) - kr[k]) / dr);
  }
  for (; i < kLutSize; ++i) t->lut[i] = cell(kc[knots - 1] + (ref(i) - kr[knots - 1]));
  return true;
}

// The cells that the light fit and the slowly tracked estimates (noise,
// tremor) are read from: one in four, spread evenly (a row's start moves by
// two cells per row). Enough for their bands and percentiles, at a quarter
// of the cost. Returns how many.
constexpr int kFitStep = 4;
int fit_start(int y) { return (2 * y) & (kFitStep - 1); }
template <typename F>
int for_fit_cells(const Grid& g, F f) {
  int n = 0;
  for (int y = 0; y < g.height; ++y)
    for (int x = fit_start(y); x < g.width; x += kFitStep, ++n) f(g.at(x, y), y);
  return n;
}

// Gains per cell row, cur over pred, over the cells within a fifth of their
// prediction (flicker moves no cell more), smoothed over three rows: flicker
// bands span many.
void fit_row_gains(const Grid& g, const Cell* cur, const Cell* ref, const ToneCurve& curve,
                   int32_t* rowGain1024) {
  static_assert(kMaxPaddedSide >= kMaxCells, "a row's sums per cell row of the largest grid");
  double gain[kMaxPaddedSide];
  const int64_t minCells = std::max(2, g.width / 16);
  for (int y = 0; y < g.height; ++y) {
    // The row's sums in registers: its fit cells one after another.
    const Cell* c = cur + g.at(0, y);
    const Cell* r = ref + g.at(0, y);
    int64_t rowCur = 0, rowPred = 0, rowN = 0;
    for (int x = fit_start(y); x < g.width; x += kFitStep) {
      const int p = curve.at(r[x]);
      const bool explained = std::abs(c[x] - p) * 5 <= p + 4 * kCellOne;
      rowCur += explained ? c[x] : 0;
      rowPred += explained ? p : 0;
      rowN += explained;
    }
    gain[y] = rowN >= minCells && rowPred > 0 ? double(rowCur) / double(rowPred) : 1.0;
  }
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
  BandSums bands;
  const int sampled = for_fit_cells(g, [&](int i, int) { bands.add(i, ref[i], cur[i]); });
  if (!build_curve(bands.total(), curve)) {
    identity(g, curve, rowGain1024);
    return 1.0;
  }
  fit_row_gains(g, cur, ref, *curve, rowGain1024);

  BandSums inlierSums;
  int32_t inverseGain1024[kMaxPaddedSide];  // one over each row's gain, 1/1024
  for (int y = 0; y < g.height; ++y) inverseGain1024[y] = kGainOne * kGainOne / rowGain1024[y];
  for_fit_cells(g, [&](int i, int y) {
    const int unbanded = (int32_t(cur[i]) * inverseGain1024[y] + kGainOne / 2) >> kGainShift;
    if (std::abs(unbanded - curve->at(ref[i])) > toleranceSixteenths) return;
    inlierSums.add(i, ref[i], std::min(unbanded, kMaxCell));
  });
  const Bands inliers = inlierSums.total();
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

// Gains within this much of one (1/1024) scale in 16-bit lanes: the
// fitted ones lie within 15 %.
constexpr int kNarrowGain = 511;

// The reference through the curve and the row gains: the curve's values
// looked up a row at a time, then scaled by the row's gain in a loop of its
// own, which the compiler runs in vector lanes.
void predict(const Grid& g, const Cell* ref, const ToneCurve* curve, const int32_t* rowGain1024,
             Cell* pred) {
  for (int y = 0; y < g.height; ++y) {
    const Cell* __restrict r = ref + g.at(0, y);
    Cell* __restrict p = pred + g.at(0, y);
    if (!curve) {
      std::memcpy(p, r, sizeof(Cell) * size_t(g.width));
      continue;
    }
    const int w = g.width;
    Cell toned[kMaxPaddedSide];
    for (int x = 0; x < w; ++x) toned[x] = Cell(curve->at(r[x]));
    const int32_t gain = rowGain1024[y];
    if (gain - kGainOne < -kNarrowGain || gain - kGainOne > kNarrowGain) {
      for (int x = 0; x < w; ++x)
        p[x] = Cell(
            std::min((int32_t(toned[x]) * gain + kGainOne / 2) >> kGainShift, int32_t(kMaxCell)));
      continue;
    }
    // (t * gain + 512) >> 10 is t + ((t * (gain - 1024) + 512) >> 10), and
    // that the rounded high half of t times (gain - 1024) * 64: products of
    // 16-bit lanes.
    const int16_t off64 = int16_t((gain - kGainOne) * (1 << (16 - kGainShift)));
    for (int x = 0; x < w; ++x) {
      const int t = toned[x] + ((int32_t(toned[x]) * off64 + (1 << 15)) >> 16);
      p[x] = Cell(std::min(t, kMaxCell));
    }
  }
  replicate_border(g, pred);
}

// Marks the changed cells: the difference beyond the threshold after taking
// off what a shift of up to shake256/256 of a cell towards any neighbour would
// explain, and tremor256/256 of the cell's contrast with its neighbours (a
// textured cell changes most under handheld tremor). Counts the large
// changes too. The marks are a kernel of the library's table
// (steady/change_marks.cpp).
int mark_changes(const Grid& g, const Cell* cur, const Cell* pred, const CompareOptions& o,
                 const uint8_t* left, uint8_t* changed, int* large) {
  static_assert(kMaxCell < 4096, "cells within the change marks' 16-bit lanes");
  const int i0 = g.at(0, 0);
  const ChangeLimits limits{o.shake256, o.tremor256, o.thresholdSixteenths};
  const ChangeCounts n = mark_changes_kernel()(cur + i0, pred + i0, left + i0, g.width, g.height,
                                               g.stride(), limits, changed + i0);
  *large = n.large;
  return n.changed;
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
  const int st = g.stride(), w = g.width;
  for (int y = 0; y < g.height; ++y) {
    const Cell* __restrict p = pred + g.at(0, y);
    const Cell* __restrict c = cur + g.at(0, y);
    // Each cell's contrast, hi - lo over it and its four neighbours, for the
    // whole row in vector lanes; then the fit cells' ratios one by one.
    Cell range[kMaxPaddedSide];
    for (int x = 0; x < w; ++x) {
      const Cell lo =
          std::min(std::min(std::min(p[x - 1], p[x + 1]), std::min(p[x - st], p[x + st])), p[x]);
      const Cell hi =
          std::max(std::max(std::max(p[x - 1], p[x + 1]), std::max(p[x - st], p[x + st])), p[x]);
      range[x] = Cell(hi - lo);
    }
    for (int x = fit_start(y); x < w; x += kFitStep) {
      if (range[x] < 4 * kCellOne) continue;
      const int excess = std::max(std::abs(c[x] - p[x]) - thresholdSixteenths, 0);
      const int bin = int(float(excess) * kReciprocal.of[range[x] >> 4]);
      ++histogram[std::min(bin, kBins - 1)];
      ++n;
    }
  }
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
