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
      {"a third of a pixel aside", page(1, 0.33, -0.25)},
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
    const qm::steady::Alignment a =
        qm::steady::register_scene(kept.pyramid, scene.pyramid, geometry(kept.grid), {true},
                                   qm::steady::Similarity{});
    const qm::steady::Similarity want = expected_warp(c.shot);
    EXPECT_NEAR(a.warp.scale(), want.scale(), 0.002) << c.what;
    EXPECT_NEAR(a.warp.degrees(), want.degrees(), 0.05) << c.what;
    EXPECT_NEAR(a.warp.tx, want.tx, 0.15) << c.what;
    EXPECT_NEAR(a.warp.ty, want.ty, 0.15) << c.what;
  }
}

}  // namespace
