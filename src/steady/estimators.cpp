// The slowly learned estimates: noise and threshold, tremor, busy blocks.
// Each follows the frames over a time in milliseconds, not a count of
// frames, so that 15 and 30 fps cameras learn alike.
#include "steady/estimators.h"

#include <algorithm>
#include <cstring>

namespace qm {
namespace steady {
namespace {

// Settings' thresholds and the noise factor are in tenths.
constexpr int kTenths = 10;
// The noise and the tremor follow the frames over about a second.
constexpr double kFollowMs = 1000.0;
// The noise, from frames most of whose cells are unchanged (a threshold set
// too low must see the noise rise); the tremor, from frames without large
// changes.
constexpr double kNoiseFramesChangedShare = 0.25;
constexpr double kTremorFramesLargeShare = 0.05;

// Busy blocks: 4 x 4 cells, busy when changed in more than 40 % of the
// frames over about 5 s.
constexpr int kBlockCells = 4;
constexpr int64_t kBusyMs = 5000;
constexpr int kActivityFull = 255;
constexpr int kBusyActivity255 = kActivityFull * 40 / 100;
constexpr int kWeightShift = 8;  // a frame's weight in the activity, 1/256

double follow(double estimate, double measure, int64_t dtMs) {
  const double a = std::clamp(double(dtMs) / kFollowMs, 0.0, 1.0);
  return estimate + a * (measure - estimate);
}

// The same for an estimate followed for followedMs so far: until a second
// has passed, its measures weigh by the time each stands for, so that the
// estimate is their mean (the first measure taken whole) rather than a
// prior slowly forgotten. followedMs grows by dtMs, up to the second.
double follow_from_start(double estimate, double measure, int64_t dtMs, int64_t* followedMs) {
  const int64_t dt = std::clamp<int64_t>(dtMs, 1, int64_t(kFollowMs));
  *followedMs = std::min<int64_t>(*followedMs + dt, int64_t(kFollowMs));
  const double a = std::clamp(double(dt) / double(*followedMs), 0.0, 1.0);
  return estimate + a * (measure - estimate);
}

}  // namespace

int threshold_for(const SteadySettingsQM& s, double noiseSixteenths) {
  if (!s.adaptive) return s.threshold * kCellOne / kTenths;
  const double t = noiseSixteenths * s.noiseFactor / double(kTenths);
  return int(std::clamp(t, s.thresholdMin * kCellOne / double(kTenths),
                        s.thresholdMax * kCellOne / double(kTenths)));
}

void BusyBlocks::take_slices(Slicer& slicer, size_t paddedCells) {
  slicer.take(&activity255, paddedCells);
  slicer.take(&cells, paddedCells);
  capacity = paddedCells;
}

void BusyBlocks::start_over() {
  any = false;
  if (activity255) std::memset(activity255, 0, capacity);
  if (cells) std::memset(cells, 0, capacity);
}

// How often each block held a changed cell over the last several seconds; a
// block that does so in many frames for that long (a screen playing, a pet
// asleep and breathing), and the blocks around it, are busy. A page turn, a
// resting hand or a curling leaf is over long before.
void BusyBlocks::learn(const Grid& g, const uint8_t* changed, int64_t dtMs) {
  const int bw = (g.width + kBlockCells - 1) / kBlockCells;
  const int bh = (g.height + kBlockCells - 1) / kBlockCells;
  const int weight256 = int(std::clamp<int64_t>(
      std::min(dtMs, kBusyMs) * (1 << kWeightShift) / kBusyMs, 1, 1 << kWeightShift));
  bool anyNow = false;
  for (int by = 0; by < bh; ++by) {
    for (int bx = 0; bx < bw; ++bx) {
      int held = 0;
      for (int y = by * kBlockCells; y < std::min(g.height, (by + 1) * kBlockCells); ++y) {
        const uint8_t* m = changed + g.at(bx * kBlockCells, y);
        for (int x = 0; x < std::min(kBlockCells, g.width - bx * kBlockCells); ++x) held |= m[x];
      }
      uint8_t& a = activity255[by * bw + bx];
      const int target = held ? kActivityFull : 0;
      a = uint8_t(a +
                  (((target - a) * weight256 + (target > a ? kActivityFull : 0)) >> kWeightShift));
      anyNow |= a > kBusyActivity255;
    }
  }
  // The cells of busy blocks and of the blocks around them; none, mostly.
  if (!anyNow && !any) return;
  any = anyNow;
  for (int by = 0; by < bh; ++by) {
    for (int bx = 0; bx < bw; ++bx) {
      bool busy = false;
      for (int ny = std::max(by - 1, 0); ny <= std::min(by + 1, bh - 1); ++ny)
        for (int nx = std::max(bx - 1, 0); nx <= std::min(bx + 1, bw - 1); ++nx)
          busy |= activity255[ny * bw + nx] > kBusyActivity255;
      for (int y = by * kBlockCells; y < std::min(g.height, (by + 1) * kBlockCells); ++y) {
        uint8_t* b = cells + g.at(bx * kBlockCells, y);
        for (int x = 0; x < std::min(kBlockCells, g.width - bx * kBlockCells); ++x)
          b[x] = busy ? 0xFF : 0;
      }
    }
  }
}

void Estimators::start_over() {
  noiseSixteenths = kPriorNoiseSixteenths;
  tremor256 = 0;
  noiseFollowedMs = tremorFollowedMs = 0;
  thresholdSixteenths = 0;
  busy.start_over();
}

void Estimators::first_frame(const SteadySettingsQM& s) {
  thresholdSixteenths = threshold_for(s, noiseSixteenths);
}

void Estimators::learn(const Grid& g, const Comparison& c, const uint8_t* changed,
                       const SteadySettingsQM& s, int64_t dtMs) {
  busy.learn(g, changed, dtMs);
  const double tremor = std::min(c.tremor256, double(kAllowanceOne));
  if (c.changedShare < kNoiseFramesChangedShare)
    noiseSixteenths = s.quickLearn ? follow_from_start(noiseSixteenths, c.spreadSixteenths, dtMs,
                                                       &noiseFollowedMs)
                                   : follow(noiseSixteenths, c.spreadSixteenths, dtMs);
  if (c.largeShare < kTremorFramesLargeShare)
    tremor256 = s.quickLearn ? follow_from_start(tremor256, tremor, dtMs, &tremorFollowedMs)
                             : follow(tremor256, tremor, dtMs);
  thresholdSixteenths = threshold_for(s, noiseSixteenths);
}

}  // namespace steady
}  // namespace qm
