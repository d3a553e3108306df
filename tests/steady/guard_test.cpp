// The same-page guard on a printed page seen at 640 x 480: the registration
// finds a known similarity (shift, scale, rotation, to a fraction of a
// pixel); the page again, moved, turned, bumped, in other light or under a
// shadow, is the same page; a new page of similar print is not.
#include "steady/guard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "steady/block.h"
#include "steady/fine_image.h"
#include "steady/registration.h"
#include "steady/scene.h"

namespace {

using qm_test::Shot;

constexpr int kW = 640, kH = 480;

SteadySettingsQM settings() {
  SteadySettingsQM s;
  steadySettingsDefaults(&s);
  return s;
}

// A page as a phone's lens sees it: print softened by a pixel or so.
Shot page(uint32_t seed, double dx = 0, double dy = 0) {
  Shot s;
  s.page = seed;
  s.soften = 2;
  s.dx = dx;
  s.dy = dy;
  return s;
}

Shot moved(Shot s, double scale, double degrees) {
  s.scale = scale;
  s.degrees = degrees;
  return s;
}

// The similarity that takes the page as kept (page(seed)) to the shot:
// scale R(degrees), and the shift the shot's d comes to.
qm::steady::Similarity expected_warp(const Shot& s) {
  const double r = s.degrees * M_PI / 180;
  qm::steady::Similarity w;
  w.a = s.scale * std::cos(r);
  w.b = s.scale * std::sin(r);
  w.tx = -(w.a * s.dx - w.b * s.dy);
  w.ty = -(w.b * s.dx + w.a * s.dy);
  return w;
}

// A fine image and its pyramid, read from a painted shot.
struct Fine {
  qm::steady::Grid grid;
  std::vector<float> cells;
  qm::steady::Pyramid pyramid;
  explicit Fine(const Shot& s) {
    const std::vector<uint8_t> f = qm_test::paint_nv21(s, kW, kH);
    grid = qm::steady::fine_grid(kW, kH, settings());
    cells.resize(size_t(grid.cells()) + qm::steady::coarser_floats(grid.cells()));
    qm::steady::read_fine_image(qm::steady::luma_source(qm_test::nv21_frame(f, kW, kH)), grid,
                                cells.data());
    qm::steady::smooth_fine_image(cells.data(), grid.width, grid.height);
    qm::steady::build_pyramid(cells.data(), grid.width, grid.height, grid.cellW,
                              cells.data() + grid.cells(), &pyramid);
  }
};

qm::steady::FrameGeometry geometry(const qm::steady::Grid& g) {
  qm::steady::FrameGeometry geo;
  geo.x0 = g.x0;
  geo.y0 = g.y0;
  geo.cx = kW / 2.0;
  geo.cy = kH / 2.0;
  geo.reachX = kW / 4.0;
  geo.reachY = kH / 4.0;
  return geo;
}

struct Known {
  const char* what;
  Shot shot;
};

TEST(Registration, FindsAKnownSimilarityToAFractionOfAPixel) {
  const Known cases[] = {
      {"as kept", page(1)},
      // The print is drawn at two points a pixel each way: shifts of half a
      // pixel are what it draws faithfully.
      {"half a pixel aside", page(1, 0.5, -1.5)},
      {"bumped by a fifteenth of the frame", page(1, -40, 28)},
      {"slid by a fifth of the frame", page(1, 120, -70)},
      {"the phone 6 % closer and aside", moved(page(1, 14.5, -6.2), 1.06, 0)},
      {"the phone 8 % further", moved(page(1, -4, 9), 0.92, 0)},
      {"turned by 2.5 degrees", moved(page(1, 3.3, 1.7), 1.0, 2.5)},
      {"turned back and closer", moved(page(1, -20, 12), 1.04, -3)},
  };
  const Fine kept(page(1));
  for (const Known& c : cases) {
    const Fine scene(c.shot);
    const qm::steady::Alignment a = qm::steady::register_scene(
        kept.pyramid, scene.pyramid, geometry(kept.grid), {true}, qm::steady::Similarity{});
    const qm::steady::Similarity want = expected_warp(c.shot);
    EXPECT_NEAR(a.warp.scale(), want.scale(), 0.002) << c.what;
    EXPECT_NEAR(a.warp.degrees(), want.degrees(), 0.05) << c.what;
    EXPECT_NEAR(a.warp.tx, want.tx, 0.15) << c.what;
    EXPECT_NEAR(a.warp.ty, want.ty, 0.15) << c.what;
  }
}

// The guard with its images from a block, as the detector has them, fitted
// to 640 x 480 frames.
struct Guard {
  qm::steady::Block block;
  qm::steady::SamePageGuard guard;
  qm::steady::GuardOptions options;
  Guard() {
    EXPECT_TRUE(block.allocate([&](qm::steady::Slicer& s) { guard.take_slices(s, settings()); }));
    guard.fit(kW, kH, settings());
  }
  void keep_page(const Shot& s) {
    const std::vector<uint8_t> f = qm_test::paint_nv21(s, kW, kH);
    guard.keep_page(qm_test::nv21_frame(f, kW, kH), false);
  }
  double difference(const Shot& s) {
    const std::vector<uint8_t> f = qm_test::paint_nv21(s, kW, kH);
    guard.look(qm_test::nv21_frame(f, kW, kH), options);
    return guard.page_difference_levels(options, nullptr, qm::steady::Grid{});
  }
};

// The shipped guardLevel, in grey levels.
double same_up_to() { return settings().guardLevel / 10.0; }

struct Case {
  const char* what;
  Shot shot;
  bool same;
};

Shot with_gain(Shot s, double gain) {
  s.gain = gain;
  return s;
}
Shot noisy(Shot s, uint32_t seed) {
  s.noise = 10;
  s.noiseSeed = seed;
  return s;
}
// Half the view another page's print: the leaf on the right turned.
Shot half_new(Shot s) {
  s.rightPage = s.page + 10;
  return s;
}

TEST(SamePageGuard, TheSamePageWhereverThePhoneIsIsTheSameAndANewPageIsNot) {
  const Case cases[] = {
      {"the page as kept", page(1), true},
      {"a tremor's pixel aside", noisy(page(1, 0.5, -1), 3), true},
      {"bumped by a fifteenth of the frame", page(1, -40, 28), true},
      {"slid by a fifth of the frame", page(1, 120, -70), true},
      {"the phone 6 % closer and aside", moved(page(1, 14.5, -6), 1.06, 0), true},
      {"the phone 8 % further", moved(page(1, -4, 9), 0.92, 0), true},
      {"turned by 2.5 degrees", moved(page(1, 3.5, 1.5), 1.0, 2.5), true},
      {"brighter, clipping paper", with_gain(page(1, 2, 1), 1.25), true},
      {"a new page", page(2), false},
      {"a new page, the phone moved", moved(page(2, 14.5, -6), 1.06, 0), false},
      {"a new page, turned and brighter", with_gain(moved(page(3, -20, 12), 1.0, -3), 1.25), false},
      {"a new leaf on half the view", half_new(page(1)), false},
      {"a new leaf on half the view, moved", half_new(moved(page(1, -4, 9), 0.96, 1)), false},
  };
  for (const Case& c : cases) {
    Guard g;
    g.keep_page(page(1));
    const double d = g.difference(c.shot);
    if (c.same)
      EXPECT_LE(d, same_up_to()) << c.what;
    else
      EXPECT_GT(d, 1.5 * same_up_to()) << c.what;
  }
}

// Shifts alone (guardSearch 0) cannot register a scaled or turned view;
// over every cell in view (guardPrint 0) a change in half of it weighs less.
TEST(SamePageGuard, EachPartTurnedOffLosesWhatItIsFor) {
  Guard similarity, shifts;
  shifts.options.similarity = false;
  similarity.keep_page(page(1));
  shifts.keep_page(page(1));
  const Shot closer = moved(page(1, 14.5, -6), 1.06, 0);
  EXPECT_LE(similarity.difference(closer), same_up_to());
  EXPECT_GT(shifts.difference(closer), same_up_to());

  Guard print, all;
  all.options.measure.printOnly = false;
  Shot margins = half_new(page(1));
  print.keep_page(page(1));
  all.keep_page(page(1));
  EXPECT_GT(print.difference(margins), all.difference(margins));
}

}  // namespace
