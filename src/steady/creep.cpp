// The creep watch: a running average of the settling frames, the average as
// the settle began, and their comparison cell by cell and block by block.
// Values are in sixteenths of a grey level (kCellOne) as the working image
// keeps them, the running average in 1/256 of that.
#include "steady/creep.h"

#include <algorithm>
#include <cmath>

#include "steady/limits.h"

namespace qm {
namespace steady {
namespace {

// The running average follows the frames over about 100 ms: long enough to
// take most of the noise off (3 frames at 30 fps), short enough to follow a
// creep.
constexpr int64_t kWindowMs = 100;
constexpr int kWeightShift = 8;
constexpr int kWeightOne = 1 << kWeightShift;
// A view that shifts by more than 3 % of a cell from frame to frame (a
// third of a pixel at 640 x 480) shakes: a hand's tremor, whose to and fro
// leaves more in an average than a creep.
constexpr double kSteadyCells = 0.03;
// A light change of less than 1 % between the average and the reference (a
// slow drift) is taken as a gain: the tone curve, looked up at whole half
// levels, would add more than it takes off.
constexpr double kCurveFrom = 0.01;
// A cell has crept when it passes three block levels; more than 4 per mille
// of the cells so, or two blocks, are a creep.
constexpr int kCellLevels = 3;
constexpr int kChangedPerMille = 4;
constexpr int kChangedBlocks = 2;
// A block has changed when its residuals hold more energy than its noise
// gives by 5 spreads of that energy; a block of fewer than 6 counted cells
// (at the edges, or busy) is not judged.
constexpr double kBlockSpreads = 5;
constexpr int kMinBlockCells = 6;
// A block whose frames differ from one to the next by more than half a level
// and three spreads of the noise (root mean square) moves of its own.
constexpr double kOwnMoveLevels = 0.5;
constexpr double kOwnMoveSpreads = 3;
// A threshold no cell passes: the comparison run for its light fit alone.
constexpr int kNoChange = 1 << 14;
// The watch's clock stops after a day, far past any settle, so that it
// cannot overflow.
constexpr int64_t kLongestWatchMs = 86400000;
constexpr int kMaxBlocks =
    (kMaxCells / CreepWatch::kBlockCells + 1) * (kMaxCells / CreepWatch::kBlockCells + 1);

constexpr int blocks_across(const Grid& g) {
  return (g.width + CreepWatch::kBlockCells - 1) / CreepWatch::kBlockCells;
}
constexpr int blocks_down(const Grid& g) {
  return (g.height + CreepWatch::kBlockCells - 1) / CreepWatch::kBlockCells;
}
int block_of(const Grid& g, int x, int y) {
  return (y / CreepWatch::kBlockCells) * blocks_across(g) + x / CreepWatch::kBlockCells;
}

// The spread of a frame's differences from the frame before, from their
// median (robust while most cells are still), in sixteenths; binned in
// sixteenths up to 8 levels.
class Spread {
 public:
  void add(int d) { ++histogram_[std::min(std::abs(d), kBins - 1)], ++n_; }
  double sixteenths() const {
    int bin = 0;
    for (int seen = 0; bin < kBins && (seen += histogram_[bin]) * 2 < n_;) ++bin;
    return (bin + 0.5) / 0.6745;
  }

 private:
  static constexpr int kBins = 128;
  int histogram_[kBins] = {};
  int n_ = 0;
};

// The shift of the whole view from one frame to the next, in cells: one step
// of Lucas and Kanade, the differences against the gradients of the frame
// before.
class ViewShift {
 public:
  void add(double gx, double gy, double d) {
    xx_ += gx * gx, xy_ += gx * gy, yy_ += gy * gy, xd_ += gx * d, yd_ += gy * d;
  }
  double squared() const {
    const double det = xx_ * yy_ - xy_ * xy_;
    if (!(det > 1e-9 * (xx_ + yy_) * (xx_ + yy_))) return 0;
    const double u = (yy_ * xd_ - xy_ * yd_) / det, v = (xx_ * yd_ - xy_ * xd_) / det;
    return u * u + v * v;
  }

 private:
  double xx_ = 0, xy_ = 0, yy_ = 0, xd_ = 0, yd_ = 0;
};

}  // namespace

void CreepWatch::take_slices(Slicer& slicer, size_t paddedCells) {
  slicer.take(&average256_, paddedCells);
  slicer.take(&average_, paddedCells);
  slicer.take(&reference_, paddedCells);
  slicer.take(&last_, paddedCells);
  slicer.take(&pairEnergy_, size_t(kMaxBlocks));
  slicer.take(&scratch_.predicted, paddedCells);
  slicer.take(&scratch_.changed, paddedCells);
  slicer.take(&scratch_.rowGain1024, size_t(kMaxPaddedSide));
}

void CreepWatch::begin(const Grid& g, const Cell* frame) {
  for (int i = 0; i < g.padded(); ++i) average256_[i] = int32_t(frame[i]) << kWeightShift;
  std::copy(frame, frame + g.padded(), last_);
  std::fill(pairEnergy_, pairEnergy_ + kMaxBlocks, 0.0f);
  watching_ = true;
  haveReference_ = false;
  averagedMs_ = 0;
  watchedMs_ = referenceMs_ = lastStepMs_ = stepBeforeMs_ = 0;
  averageVariance_ = referenceVariance_ = 1;
  pairs_ = 0;
  pairSpread_ = jitterSquared_ = 0;
}

double CreepWatch::jitter_cells() const { return pairs_ ? std::sqrt(jitterSquared_ / pairs_) : 0; }

// The frame into the running average (it weighs dtMs / kWindowMs of it, all
// of it after a long gap: 15 and 30 fps cameras average over the same time),
// and its difference from the frame before into the measures of noise and
// shake: the spread, each block's energy, the view's shift.
void CreepWatch::follow(const Grid& g, const Cell* frame, int64_t dtMs, const uint8_t* left) {
  // A gap of a window or more (up to the 64 bits' worth between far-apart
  // stamps) weighs as one window.
  const int64_t dt = std::clamp<int64_t>(dtMs, 0, kWindowMs);
  const int32_t a = int32_t(std::max<int64_t>(dt * kWeightOne / kWindowMs, 1));
  const int st = g.stride();
  Spread spread;
  ViewShift shift;
  const int blocks = blocks_across(g) * blocks_down(g);
  double energy[kMaxBlocks];
  int cells[kMaxBlocks];
  std::fill_n(energy, blocks, 0.0);
  std::fill_n(cells, blocks, 0);
  for (int y = 0; y < g.height; ++y) {
    const int rowBlocks = (y / kBlockCells) * blocks_across(g);
    for (int x = 0; x < g.width; ++x) {
      const int i = g.at(x, y);
      average256_[i] += ((int32_t(frame[i]) << kWeightShift) - average256_[i]) * a >> kWeightShift;
      average_[i] = Cell((average256_[i] + kWeightOne / 2) >> kWeightShift);
      const int d = frame[i] - last_[i];
      const int b = rowBlocks + x / kBlockCells;
      energy[b] += double(d) * d;
      ++cells[b];
      if (left && left[i]) continue;
      spread.add(d);
      shift.add((last_[i + 1] - last_[i - 1]) * 0.5, (last_[i + st] - last_[i - st]) * 0.5, d);
    }
  }
  replicate_border(g, average_);
  std::copy(frame, frame + g.padded(), last_);
  for (int b = 0; b < blocks; ++b) pairEnergy_[b] += float(energy[b] / std::max(cells[b], 1));
  pairSpread_ += spread.sixteenths();
  jitterSquared_ += shift.squared();
  ++pairs_;
  averagedMs_ = std::min(averagedMs_ + dt, kWindowMs);
  watchedMs_ =
      std::min(watchedMs_ + std::clamp<int64_t>(dtMs, 0, kLongestWatchMs), kLongestWatchMs);
  const double share = double(a) / kWeightOne;
  averageVariance_ = (1 - share) * (1 - share) * averageVariance_ + share * share;
}

void CreepWatch::take_reference(const Grid& g) {
  std::copy(average_, average_ + g.padded(), reference_);
  referenceVariance_ = averageVariance_;
  haveReference_ = true;
  referenceMs_ = watchedMs_;
}

// The light change between the average and the reference: a small one (a
// slow drift) as the gain of the cells the light fit explains; a larger one
// (an exposure step, paper clipping) through the tone curve, taken between
// its half-level steps. The prediction of a cell of reference level r is then
// gain * pred[i] - slope * (r - its step).
CreepWatch::LightFit CreepWatch::fit_light(const Grid& g, const CreepOptions& o) {
  LightFit fit;
  fit.pred = reference_;
  if (!o.fitLight) return fit;
  const CompareOptions curve{true, false, 0, 0, kNoChange};
  const Comparison c = compare(g, average_, reference_, curve, scratch_);
  if (std::fabs(c.brighterBy) < kCurveFrom) {
    fit.gain = 1 + c.brighterBy;
  } else {
    fit.slope = 1 + c.brighterBy;
    fit.pred = scratch_.predicted;
  }
  return fit;
}

// Cells that passed their threshold (the block level thrice, and the noise
// of an average's residual, over the whole view and in their own block),
// and blocks whose cells together did.
bool CreepWatch::seen(const Grid& g, const CreepOptions& o, const LightFit& fit) {
  const double averaged = averageVariance_ + referenceVariance_;
  const double factor = o.noiseFactorTenths / 10.0;
  const double level = o.levelHundredths * kCellOne / 100.0;
  // The spread of a frame's difference is that of two frames' noise.
  const double noise = pairSpread_ / pairs_ * std::sqrt(averaged / 2);
  uint8_t* changed = scratch_.changed;
  std::fill(changed, changed + g.padded(), uint8_t(0));
  const int blocks = blocks_across(g) * blocks_down(g);
  double blockEnergy[kMaxBlocks], blockSize[kMaxBlocks];
  int blockCells[kMaxBlocks];
  std::fill_n(blockEnergy, blocks, 0.0);
  std::fill_n(blockSize, blocks, 0.0);
  std::fill_n(blockCells, blocks, 0);
  constexpr int kStep = 1 << kToneStepShift;
  // Blocks that differ from frame to frame by more than their noise move of
  // their own (a screen playing, fingers fidgeting): what a creep is not.
  const double ownMove =
      std::max(kOwnMoveLevels * kCellOne, kOwnMoveSpreads * pairSpread_ / pairs_);
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x) {
      const int i = g.at(x, y), b = block_of(g, x, y);
      if (o.left && o.left[i]) continue;
      if (pairEnergy_[b] / pairs_ > ownMove * ownMove) continue;
      const double variance = std::max(0.25, pairEnergy_[b] / pairs_ / 2 * averaged);
      const int stepped = (reference_[i] + kStep / 2) / kStep * kStep;
      const double r = average256_[i] / double(kWeightOne) - fit.gain * fit.pred[i] -
                       fit.slope * (reference_[i] - stepped);
      const double threshold =
          std::max({kCellLevels * level, factor * noise, factor * std::sqrt(variance)});
      changed[i] = std::fabs(r) > threshold;
      blockEnergy[b] += r * r / variance;
      blockSize[b] += std::fabs(r);
      ++blockCells[b];
    }
  const int st = g.stride();
  int cells = 0, counted = 0;
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x) {
      const int i = g.at(x, y);
      if (o.left && o.left[i]) continue;
      ++counted;
      const int around = changed[i - st - 1] | changed[i - st] | changed[i - st + 1] |
                         changed[i - 1] | changed[i + 1] | changed[i + st - 1] | changed[i + st] |
                         changed[i + st + 1];
      cells += changed[i] & (o.despeckle ? around : 1);
    }
  int changedBlocks = 0;
  for (int b = 0; b < blocks; ++b) {
    const int n = blockCells[b];
    if (n < kMinBlockCells) continue;
    changedBlocks +=
        blockEnergy[b] > n + kBlockSpreads * std::sqrt(2.0 * n) && blockSize[b] > level * n;
  }
  return cells * 1000 > kChangedPerMille * counted || changedBlocks >= kChangedBlocks;
}

bool CreepWatch::crept(const Grid& g, const Cell* frame, int64_t dtMs, const CreepOptions& o) {
  if (!watching_) return false;
  follow(g, frame, dtMs, o.left);
  if (!haveReference_) {
    // The reference once the average has followed the settle for a window.
    if (averagedMs_ >= kWindowMs) take_reference(g);
    return false;
  }
  if (jitter_cells() > kSteadyCells) return false;
  if (!seen(g, o, fit_light(g, o))) return false;
  // A creep: the settle starts again, and the change is measured from here.
  stepBeforeMs_ = lastStepMs_;
  lastStepMs_ = watchedMs_ - referenceMs_;
  take_reference(g);
  return true;
}

}  // namespace steady
}  // namespace qm
