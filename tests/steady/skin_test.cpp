// Skin-toned cells and the hand, on small pictures of paper, print and a
// patch of skin: the chroma of every colour format read where it lies, the
// paper's own cast taken off, and the background learned from a frame not
// taken for a hand.
#include "steady/skin.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "steady/block.h"
#include "steady/frame_formats.h"
#include "steady/hand.h"

namespace {

using qm::steady::Cell;

constexpr int kW = 256, kH = 192;  // 32 x 24 cells of 8 pixels at 32 cells

struct Rect {
  int x0, y0, x1, y1;  // cells
  bool has(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

// Paper (luma 200) with lines of dark print, the paper's chroma cast by
// (dcb, dcr), and skin-toned cells (luma 150, warmer than the paper by
// dcb -20, dcr +28) over the rectangles given.
std::vector<uint8_t> picture(int dcb, int dcr, std::initializer_list<Rect> skin) {
  std::vector<uint8_t> f(size_t(kW) * kH * 3 / 2);
  auto skin_at = [&](int x, int y) {
    for (const Rect& r : skin)
      if (r.has(x / 8, y / 8)) return true;
    return false;
  };
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const bool print = y % 8 >= 2 && y % 8 < 5 && (x * 7 + y / 8 * 3) % 11 < 4;
      f[size_t(y) * kW + x] = skin_at(x, y) ? 150 : print ? 60 : 200;
    }
  uint8_t* vu = f.data() + size_t(kW) * kH;
  for (int y = 0; y < kH / 2; ++y)
    for (int x = 0; x < kW / 2; ++x) {
      const bool on = skin_at(2 * x, 2 * y);
      vu[size_t(y) * kW + 2 * x] = uint8_t(128 + dcr + (on ? 28 : 0));       // V
      vu[size_t(y) * kW + 2 * x + 1] = uint8_t(128 + dcb + (on ? -20 : 0));  // U
    }
  return f;
}

SteadySettingsQM settings() {
  SteadySettingsQM s;
  steadySettingsDefaults(&s);
  s.cells = 32;
  return s;
}

// A frame's working image, as the detector reads it.
struct Working {
  qm::steady::Grid g;
  std::vector<Cell> luma;
  explicit Working(const CameraFrameQM& f)
      : g(qm::steady::grid_for(f.width, f.height, settings())), luma(size_t(g.padded())) {
    qm::steady::read_cells(qm::steady::luma_source(f), g, luma.data());
    qm::steady::replicate_border(g, luma.data());
  }
};

class SkinCells : public testing::TestWithParam<qm_test::FrameFormat> {};

// The skin-toned cells are exactly the patch's, whatever the paper's cast
// (against raw chroma the warm cast alone would be skin), and a frame
// without colour has none to read.
TEST_P(SkinCells, APatchOfSkinIsFoundWhereItIs) {
  const qm_test::FrameFormat& format = GetParam();
  const Rect patch{12, 8, 20, 14};
  struct Cast {
    const char* what;
    int dcb, dcr;
  };
  for (const Cast& cast : {Cast{"neutral paper", 0, 0}, Cast{"warm paper", -7, 10}}) {
    SCOPED_TRACE(cast.what);
    const qm_test::FormattedFrame frame(picture(cast.dcb, cast.dcr, {patch}), kW, kH, format);
    const CameraFrameQM& f = frame.frame();
    ASSERT_EQ(qm::steady::has_colour(f), format.colour);
    if (!format.colour) continue;
    const Working w(f);
    ASSERT_EQ(w.g.width, 32);
    std::vector<int16_t> chroma(size_t(2 * w.g.padded()));
    std::vector<uint8_t> skin(size_t(w.g.padded()), 0xAA);
    const int count = qm::steady::skin_cells(f, w.g, w.luma.data(), chroma.data(), skin.data());
    EXPECT_EQ(count, 8 * 6);
    for (int y = -1; y <= w.g.height; ++y)
      for (int x = -1; x <= w.g.width; ++x)
        ASSERT_EQ(skin[size_t(w.g.at(x, y))], patch.has(x, y) ? 1 : 0) << "cell " << x << "," << y;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, SkinCells, testing::ValuesIn(qm_test::kFrameFormats),
                         [](const auto& info) { return std::string(info.param.name); });

// The hand part over the working grid, its arrays from a block as the
// detector has them.
struct HandFixture {
  qm::steady::Block block;
  qm::steady::Hand hand;
  HandFixture() {
    const size_t n = size_t(qm::steady::max_padded_cells(settings()));
    EXPECT_TRUE(block.allocate([&](qm::steady::Slicer& s) { hand.take_slices(s, n); }));
  }
  void learn(const std::vector<uint8_t>& nv21) {
    const qm_test::FormattedFrame frame(nv21, kW, kH, qm_test::kFrameFormats[0]);
    const Working w(frame.frame());
    hand.learn_background(frame.frame(), w.g, w.luma.data());
  }
  double share(const std::vector<uint8_t>& nv21) {
    const qm_test::FormattedFrame frame(nv21, kW, kH, qm_test::kFrameFormats[0]);
    const Working w(frame.frame());
    EXPECT_TRUE(hand.can_look(frame.frame()));
    return hand.share_in_view(frame.frame(), w.g, w.luma.data());
  }
};

TEST(Hand, ASkinTonedDeskInTheBackgroundIsNoHandButAHandBesideItIs) {
  HandFixture h;
  const Rect desk{0, 0, 5, 24};  // a wooden desk along the left edge
  h.learn(picture(0, 0, {desk}));
  const double cells = 32 * 24;
  struct Case {
    const char* what;
    std::vector<uint8_t> frame;
    double share;
  };
  const Case cases[] = {
      {"the desk as learned", picture(0, 0, {desk}), 0},
      {"the desk a cell wider (the view moved)", picture(0, 0, {{0, 0, 6, 24}}), 0},
      {"a hand on the page", picture(0, 0, {desk, {14, 6, 22, 16}}), 8 * 10 / cells},
      // A speck of skin is no hand: a cell counts with two such neighbours.
      {"a skin-toned speck", picture(0, 0, {desk, {20, 10, 21, 11}}), 0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(h.share(c.frame), c.share) << c.what;
}

TEST(Hand, NoneIsLookedForInAGreyFrame) {
  HandFixture h;
  const qm_test::FormattedFrame grey(picture(0, 0, {{14, 6, 22, 16}}), kW, kH,
                                     qm_test::kFrameFormats[10]);
  ASSERT_STREQ(qm_test::kFrameFormats[10].name, "grey");
  const Working w(grey.frame());
  h.hand.learn_background(grey.frame(), w.g, w.luma.data());
  EXPECT_FALSE(h.hand.haveBackground);
  EXPECT_FALSE(h.hand.can_look(grey.frame()));
  // Nor before a background is learned from a frame with colour.
  const qm_test::FormattedFrame nv21(picture(0, 0, {}), kW, kH, qm_test::kFrameFormats[0]);
  EXPECT_FALSE(h.hand.can_look(nv21.frame()));
}

}  // namespace
