// The same-page guard on a printed page seen at 640 x 480: the page again,
// shifted by a few pixels or bumped by up to a fifteenth of the frame, in
// other light or under a shadow, is the same page; a new page of similar
// print is not.
#include "steady/guard.h"

#include <gtest/gtest.h>

#include <vector>

#include "steady/block.h"
#include "steady/scene.h"

namespace {

using qm_test::Shot;

constexpr int kW = 640, kH = 480;

SteadySettingsQM settings() {
  SteadySettingsQM s;
  steadySettingsDefaults(&s);
  return s;
}

// The guard with its images from a block, as the detector has them, fitted
// to 640 x 480 frames.
struct Guard {
  qm::steady::Block block;
  qm::steady::SamePageGuard guard;
  Guard() {
    EXPECT_TRUE(block.allocate([&](qm::steady::Slicer& s) { guard.take_slices(s, settings()); }));
    guard.fit(kW, kH, settings());
  }
  void keep_page(const Shot& s) {
    const std::vector<uint8_t> f = qm_test::paint_nv21(s, kW, kH);
    guard.keep_page(qm_test::nv21_frame(f, kW, kH));
  }
  void keep_settled(const Shot& s) {
    const std::vector<uint8_t> f = qm_test::paint_nv21(s, kW, kH);
    guard.keep_settled(qm_test::nv21_frame(f, kW, kH));
  }
  double difference(const Shot& s) {
    const std::vector<uint8_t> f = qm_test::paint_nv21(s, kW, kH);
    return guard.page_difference_levels(qm_test::nv21_frame(f, kW, kH), true);
  }
};

Shot page(uint32_t seed, double dx = 0, double dy = 0) {
  Shot s;
  s.page = seed;
  s.dx = dx;
  s.dy = dy;
  return s;
}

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
Shot with_shadow(Shot s) {
  s.shadowX = 320;
  return s;
}

TEST(SamePageGuard, TheSamePageMovedOrRelitIsTheSameAndANewPageIsNot) {
  const Case cases[] = {
      {"the page as kept", page(1), true},
      {"shifted a few pixels", page(1, 3, -2), true},
      {"bumped", page(1, 18, 12), true},
      {"bumped by a fifteenth of the frame", page(1, -40, 28), true},
      {"brighter", with_gain(page(1, 2, 1), 1.25), true},
      {"under a shadow", with_shadow(page(1, -3, 4)), true},
      {"a new page", page(2), false},
      {"a new page, bumped", page(2, 18, 12), false},
      {"a new page, brighter", with_gain(page(3), 1.25), false},
  };
  for (const Case& c : cases) {
    Guard g;
    g.keep_page(page(1));
    const double d = g.difference(c.shot);
    if (c.same)
      EXPECT_LE(d, same_up_to()) << c.what;
    else
      EXPECT_GT(d, 2 * same_up_to()) << c.what;
  }
}

// A noisy camera: the page read twice differs by the noise, which the
// settled scene measures and the guard takes off.
TEST(SamePageGuard, TheSceneOwnNoiseIsTakenOff) {
  Guard g;
  g.keep_page(page(1));
  Shot noisy = page(1, 1, 0);
  noisy.noise = 14;
  noisy.noiseSeed = 1;
  const double unmeasured = g.difference(noisy);
  Shot settled = noisy;
  settled.noiseSeed = 2;
  g.keep_settled(settled);
  const double measured = g.difference(noisy);
  EXPECT_LE(measured, same_up_to());
  EXPECT_LT(measured, unmeasured);
  // A new page's print still shows through the noise.
  Shot other = page(2, 1, 0);
  other.noise = 14;
  other.noiseSeed = 1;
  EXPECT_GT(g.difference(other), 2 * same_up_to());
}

}  // namespace
