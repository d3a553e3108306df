// The comparison of a working image with its anchor on small grids of cells:
// a change of light, a tone curve as much as a gain or the rolling bands of
// flicker, is fitted out; a new page is not.
#include "steady/compare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace {

using qm::steady::Cell;
using qm::steady::kCellOne;

constexpr double kPi = 3.14159265358979323846;

// The working grid of a 640 x 480 frame at the shipped 64 cells.
qm::steady::Grid grid() {
  qm::steady::Grid g;
  g.width = 64;
  g.height = 48;
  return g;
}

uint32_t hash(uint32_t a, uint32_t b, uint32_t c) {
  uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 0x165667B1u) * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 13;
  return h;
}

// A page on the grid, in grey levels: paper at 200 and cells of print at
// four darker levels, drawn from the seed.
std::vector<double> page(const qm::steady::Grid& g, uint32_t seed) {
  static const double kLevels[] = {200, 200, 200, 170, 130, 90, 50};
  std::vector<double> levels(size_t(g.cells()));
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x)
      levels[size_t(y * g.width + x)] = kLevels[hash(seed, uint32_t(x), uint32_t(y)) % 7];
  return levels;
}

// The padded image of the levels, each through light(level, row).
std::vector<Cell> image(const qm::steady::Grid& g, const std::vector<double>& levels,
                        const std::function<double(double, int)>& light) {
  std::vector<Cell> cells(size_t(g.padded()));
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x) {
      const double v = std::clamp(light(levels[size_t(y * g.width + x)], y), 0.0, 255.0);
      cells[size_t(g.at(x, y))] = Cell(std::lround(v * kCellOne));
    }
  qm::steady::replicate_border(g, cells.data());
  return cells;
}

double unchanged(double v, int) { return v; }
// An exposure step: everything 45 % brighter, the paper clipping at 255 (a
// gain of 1.275 there, 1.45 on the print).
double exposure(double v, int) { return std::min(255.0, 1.45 * v); }
// A tone curve that lifts the print far more than the paper.
double lifted(double v, int) { return 255 * std::pow(v / 255, 0.6); }
// Rolling flicker bands: 8 % of the light, three periods down the frame.
double flicker(double v, int row) { return v * (1 + 0.08 * std::sin(2 * kPi * 3 * row / 48.0)); }

struct Compared {
  qm::steady::Comparison c;
  std::vector<uint8_t> changed;
};

Compared compare(const std::vector<Cell>& cur, const std::vector<Cell>& ref, bool fitLight) {
  const qm::steady::Grid g = grid();
  std::vector<Cell> predicted(size_t(g.padded()));
  std::vector<uint8_t> changed(size_t(g.padded()));
  std::vector<int32_t> rowGain(size_t(g.height));
  // A threshold of 3 levels, nothing forgiven for shake or tremor, every
  // changed cell counted: the light fit alone stands between the two.
  const qm::steady::CompareOptions o{fitLight, false, 0, 0, 3 * kCellOne};
  const qm::steady::CompareScratch s{predicted.data(), changed.data(), rowGain.data(), nullptr};
  return {qm::steady::compare(g, cur.data(), ref.data(), o, s), changed};
}

struct LightCase {
  const char* what;
  double (*light)(double, int);
  double brighterAtLeast;  // the gain - 1 the fit reports, at least
};

TEST(SteadyCompare, ALightChangeIsFittedOutAndSeenWithoutTheFit) {
  const LightCase cases[] = {
      {"an exposure step, paper clipped", exposure, 0.2},
      {"a tone curve lifting the print", lifted, 0.1},
      {"flicker bands", flicker, -0.02},
  };
  const qm::steady::Grid g = grid();
  const std::vector<double> levels = page(g, 1);
  const std::vector<Cell> ref = image(g, levels, unchanged);
  for (const LightCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Cell> cur = image(g, levels, c.light);
    const Compared fitted = compare(cur, ref, true);
    EXPECT_EQ(fitted.c.changedCells, 0);
    EXPECT_GE(fitted.c.brighterBy, c.brighterAtLeast);
    // The residue of the fit is no more than the rounding of the cells.
    EXPECT_LT(fitted.c.spreadSixteenths, kCellOne);
    const Compared plain = compare(cur, ref, false);
    EXPECT_GT(plain.c.changedShare, 0.3);
    EXPECT_EQ(plain.c.brighterBy, 0);
  }
}

TEST(SteadyCompare, ANewPageIsAChangeWhateverTheLight) {
  const qm::steady::Grid g = grid();
  const std::vector<Cell> ref = image(g, page(g, 1), unchanged);
  for (const LightCase& c :
       {LightCase{"same light", unchanged, 0}, LightCase{"an exposure step", exposure, 0}}) {
    SCOPED_TRACE(c.what);
    const Compared r = compare(image(g, page(g, 2), c.light), ref, true);
    EXPECT_GT(r.c.changedShare, 0.3);
    EXPECT_EQ(r.c.changedShare, double(r.c.changedCells) / g.cells());
    // The mask holds the cells counted, and the border none.
    int marked = 0;
    for (int i = 0; i < g.padded(); ++i) marked += r.changed[size_t(i)];
    EXPECT_EQ(marked, r.c.changedCells);
  }
}

}  // namespace
