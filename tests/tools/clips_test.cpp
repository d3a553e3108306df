// md-clips' generator: the same bytes on every build, truth that holds
// (pages still, turns not), files that md-replay's readers take, and the
// camera's frame timing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "camera.h"
#include "clip_files.h"
#include "clip_math.h"
#include "clip_render.h"
#include "clip_table.h"
#include "hand_leaf.h"
#include "input/frame_source.h"
#include "page_images.h"
#include "truth/truth.h"

namespace {

using qm_clips::ClipResult;
using qm_clips::ClipSetup;

// Drawn print in letter proportions: the tests need no PDF.
const std::vector<qm_clips::Grey>& pages() {
  // Built on the first call and then shared by the tests, so the ten pages are drawn once per
  // process. Their third argument runs from 40 to 49; changing it, the size or the count can
  // change the digest that SameBytesEveryRunAndBuild expects.
  static const std::vector<qm_clips::Grey> p = [] {
    std::vector<qm_clips::Grey> v;
    for (uint32_t i = 0; i < 10; ++i) v.push_back(qm_clips::drawn_page(306, 396, 40 + i));
    return v;
  }();
  return p;
}

// Two turns at 320x240 and 15 fps: a few seconds, rendered in memory.
ClipSetup short_clip() {
  // The baseline that the tests copy and then override. Its values feed the pinned digest and the
  // literal sizes and rates checked below, so a test that needs another clip should alter its own
  // copy.
  ClipSetup c;
  c.condition = "test";
  c.what = "a short clip";
  c.width = 320;
  c.height = 240;
  c.fps = 15;
  c.turns = 2;
  c.turn_min = 0.6;
  c.turn_max = 0.8;
  c.rest_min = 1.2;
  c.rest_max = 1.5;
  c.seed = 7;
  return c;
}

struct Rendered {
  std::vector<uint8_t> bytes;
  ClipResult clip;
};

// Collects the generator's output by appending each chunk to the byte vector; returning true tells
// the generator that the write succeeded. EXPECT is used because ASSERT needs a void function, so
// after a failure the caller still receives whatever was written.
Rendered render(const ClipSetup& setup) {
  Rendered r;
  std::string error;
  const bool ok = qm_clips::render_clip(
      setup, pages(),
      [&](const uint8_t* d, size_t n) {
        r.bytes.insert(r.bytes.end(), d, d + n);
        return true;
      },
      &r.clip, &error);
  EXPECT_TRUE(ok) << error;
  return r;
}

// The luma planes, read back with md-replay's Y4M reader.
std::vector<std::vector<uint8_t>> luma_frames(const Rendered& r, int* w, int* h) {
  qm_tools::FrameSource src;
  std::string error;
  EXPECT_TRUE(
      qm_tools::open_y4m(qm_tools::memory_input(r.bytes.data(), r.bytes.size()), &src, &error))
      << error;
  *w = src.width;
  *h = src.height;
  std::vector<std::vector<uint8_t>> frames;
  std::vector<uint8_t> frame;
  // A read error ends this loop just as the end of the clip does, so callers compare the number of
  // planes with the clip's frame count. The luma plane comes first in a frame: at 320x240 the
  // first 76800 bytes are kept and the chroma is dropped.
  while (qm_tools::read_frame(&src, &frame, &error) == qm_tools::ReadStatus::kFrame)
    frames.emplace_back(frame.begin(), frame.begin() + src.width * src.height);
  return frames;
}

// Folds in one byte at a time, exclusive or before multiply, with unsigned wrap at 64 bits. The
// result depends on byte order as well as values, and swapping the two steps or altering a
// constant would invalidate the pinned digest.
uint64_t fnv1a(const std::vector<uint8_t>& bytes) {
  uint64_t h = 1469598103934665603ull;
  for (uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
  return h;
}

TEST(ClipsTest, SameBytesEveryRunAndBuild) {
  // Every effect on, so that each part of the camera and scene is in the
  // bytes; a change of digest means every clip changed, and scores with it.
  ClipSetup setup = short_clip();
  setup.noise = 3;
  setup.blotch = true;
  setup.ae = 0.3;
  setup.drift = 0.05;
  setup.flicker = 0.05;
  setup.shake = 0.7;
  setup.bump = true;
  setup.curl = true;
  setup.hand_rest = true;
  setup.shadow = true;
  setup.screen = true;
  // Two renders in one process show up state carried from one to the next; the pinned digest
  // further down shows up differences between builds, which this pair cannot.
  const Rendered a = render(setup), b = render(setup);
  // Two empty renders would compare equal, so emptiness is ruled out first.
  ASSERT_FALSE(a.bytes.empty());
  EXPECT_TRUE(a.bytes == b.bytes);
  EXPECT_EQ(fnv1a(a.bytes), 0x3fbc04b93ee819feull) << std::hex << fnv1a(a.bytes);
}

TEST(ClipsTest, FilesReadBackWithTheReplayReaders) {
  const ClipSetup setup = short_clip();
  const Rendered r = render(setup);
  qm_tools::FrameSource src;
  std::string error;
  ASSERT_TRUE(
      qm_tools::open_y4m(qm_tools::memory_input(r.bytes.data(), r.bytes.size()), &src, &error))
      << error;
  EXPECT_EQ(src.width, 320);
  EXPECT_EQ(src.height, 240);
  EXPECT_EQ(src.rate.num, 15);
  EXPECT_EQ(src.colour, "420jpeg");
  std::vector<uint8_t> frame;
  int64_t n = 0;
  while (qm_tools::read_frame(&src, &frame, &error) == qm_tools::ReadStatus::kFrame) ++n;
  // A reader that stops early on an error shows up here as a short count, with its message
  // printed.
  EXPECT_EQ(n, int64_t(r.clip.frames.size())) << error;

  const std::string times = qm_clips::times_text(r.clip);
  std::vector<int64_t> ms;
  ASSERT_TRUE(qm_tools::parse_timestamps(times.data(), times.size(), &ms, &error)) << error;
  // One time per frame. The check is fatal because the truth is checked against these times next,
  // and the last page is compared with their count.
  ASSERT_EQ(ms.size(), r.clip.frames.size());

  const std::string text = qm_clips::truth_text(setup, r.clip);
  qm_tools::Truth truth;
  ASSERT_TRUE(qm_tools::parse_truth(text.data(), text.size(), &truth, &error)) << error;
  EXPECT_TRUE(qm_tools::check_truth(truth, ms, &error)) << error;
  // One page per turn, so two here. It must hold before the loop below indexes both page lists.
  ASSERT_EQ(truth.pages.size(), size_t(setup.turns));
  for (size_t k = 0; k < truth.pages.size(); ++k) {
    // The ranges are written as frame numbers, not milliseconds, which is what lets them be
    // compared directly with the clip's own ranges.
    EXPECT_FALSE(truth.pages[k].ms);
    EXPECT_EQ(truth.pages[k].first, r.clip.pages[k].first);
    EXPECT_EQ(truth.pages[k].last, r.clip.pages[k].last);
  }
  // The clip opens on movement: its first frame is no page's.
  EXPECT_GT(truth.pages[0].first, 0);
  // Ranges include their last frame, so the final page ends at the frame count minus one.
  EXPECT_EQ(truth.pages.back().last, int64_t(ms.size()) - 1);
}

// Without noise or camera effects, a page's frames must match its first
// frame, and each turn must change the picture a lot.
struct StillCase {
  const char* what;
  bool curl, hand_rest, quick;
  uint32_t seed;
};

class PageStillTest : public testing::TestWithParam<StillCase> {};

TEST_P(PageStillTest, PagesStillTurnsNot) {
  const StillCase& c = GetParam();
  ClipSetup setup = short_clip();
  setup.curl = c.curl;
  setup.hand_rest = c.hand_rest;
  // Shorter turns at twice the frame rate. Equal minimum and maximum leave the rest no spread: one
  // second.
  if (c.quick) {
    setup.fps = 30;
    setup.turn_min = 0.4;
    setup.turn_max = 0.5;
    setup.rest_min = setup.rest_max = 1.0;
  }
  setup.seed = c.seed;
  const Rendered r = render(setup);
  int w = 0, h = 0;
  const std::vector<std::vector<uint8_t>> frames = luma_frames(r, &w, &h);
  ASSERT_EQ(frames.size(), r.clip.frames.size());
  const size_t n = size_t(w) * size_t(h);
  // Returns how many luma pixels differ by more than 25 levels and stores the largest single
  // difference in most. The still check uses the second, the turn check the first.
  auto diff = [&](size_t a, size_t b, int* most) {
    size_t big = 0;
    *most = 0;
    for (size_t i = 0; i < n; ++i) {
      const int d = std::abs(int(frames[a][i]) - int(frames[b][i]));
      *most = std::max(*most, d);
      big += d > 25;
    }
    return big;
  };
  // Minus one stands for no page yet, so the first turn's search begins at the pair of frames 0
  // and 1.
  int64_t prev_last = -1;
  for (const qm_clips::PageRange& p : r.clip.pages) {
    // Comparing with the page's first frame rather than the previous one lets a slow drift add up
    // until it exceeds the three levels allowed.
    for (int64_t f = p.first + 1; f <= p.last; ++f) {
      int most = 0;
      diff(size_t(p.first), size_t(f), &most);
      EXPECT_LE(most, 3) << "frame " << f << " against the page's first, " << p.first;
    }
    // Between pages: a frame pair of the turn differs over 1 % of the frame.
    size_t moved = 0;
    // Pairs run from the last frame of the old page to the first of the new one: with pages ending
    // at 20 and starting at 35, from 20/21 to 34/35. The largest count is kept, so one pair with
    // more than 768 of the 76800 pixels changed is enough.
    for (int64_t f = std::max<int64_t>(1, prev_last + 1); f <= p.first; ++f) {
      int most = 0;
      moved = std::max(moved, diff(size_t(f - 1), size_t(f), &most));
    }
    EXPECT_GT(moved, n / 100) << "the turn before frame " << p.first;
    prev_last = p.last;
  }
}

INSTANTIATE_TEST_SUITE_P(Turns, PageStillTest,
                         testing::Values(StillCase{"plain", false, false, false, 7},
                                         StillCase{"curled leaf", true, false, false, 8},
                                         StillCase{"resting hand", false, true, false, 9},
                                         StillCase{"quick", false, false, true, 10}),
                         [](const testing::TestParamInfo<StillCase>& i) {
                           // Test names may not contain spaces, so "curled leaf" becomes
                           // "curled_leaf".
                           std::string s = i.param.what;
                           for (char& ch : s)
                             if (ch == ' ') ch = '_';
                           return s;
                         });

TEST(LeafTest, CurledLeafSettlesToAQuarterPixelOnTime) {
  qm_clips::Turn turn;
  turn.duration = 1.0;
  turn.curl = 14;
  turn.settle = 1.6;
  const qm_clips::Layout layout = qm_clips::make_layout(640, 480, false, 1);
  const qm_clips::TurnTimes tt = qm_clips::turn_times(turn);
  double before = 1e9;
  // The lift must fall strictly at each step of 0.1 s, also past the settle time of 1.6 s; the
  // huge starting value lets the first sample pass.
  for (double t = tt.land; t < tt.land + 2.5; t += 0.1) {
    const double lift = qm_clips::leaf_lift(qm_clips::leaf_at(turn, t, layout), layout);
    EXPECT_LT(lift, before) << t;
    before = lift;
  }
  const double at_settle =
      qm_clips::leaf_lift(qm_clips::leaf_at(turn, tt.land + turn.settle, layout), layout);
  EXPECT_NEAR(at_settle, 0.25, 0.03);
  EXPECT_GT(qm_clips::leaf_lift(qm_clips::leaf_at(turn, tt.land, layout), layout), 12.0);
}

TEST(FrameScheduleTest, JitterAboutAMillisecondAndDroppedFrames) {
  const int fps = 30;
  const std::vector<qm_clips::FrameTime> f = qm_clips::frame_schedule(fps, 600, 0.03, 0.004, 5);
  // Ten minutes at 30 fps give 18000 sensor slots, enough for the dropped share to be measured
  // steadily.
  const int64_t grid = 600 * fps;
  ASSERT_FALSE(f.empty());
  EXPECT_EQ(f[0].sensor, 0);
  int64_t longest_gap = 0;
  for (size_t i = 0; i < f.size(); ++i) {
    // Slot 30 is due at 1002 ms: one second plus a constant 2 ms. The tolerance has to cover both
    // jitter and whole-millisecond times.
    const double nominal = f[i].sensor * 1000.0 / fps + 2;
    EXPECT_LE(std::fabs(f[i].ms - nominal), 1.5) << i;
    if (i > 0) {
      EXPECT_GT(f[i].ms, f[i - 1].ms);
      // Counts the slots missing between two delivered frames: slots 10 and 15 give 4, neighbours
      // give 0.
      longest_gap = std::max(longest_gap, f[i].sensor - f[i - 1].sensor - 1);
    }
  }
  // With 17100 frames delivered out of 18000 the share is 0.05.
  const double dropped = 1 - double(f.size()) / double(grid);
  EXPECT_GT(dropped, 0.03);
  EXPECT_LT(dropped, 0.08);
  EXPECT_GE(longest_gap, 4);  // a burst
  EXPECT_LE(longest_gap, 9);  // a burst, and a frame lost next to it
}

// The sensor noise at mid grey: its sigma as asked, and correlated between
// neighbours only when it comes in blotches.
TEST(CameraTest, NoiseSigmaAndBlotches) {
  struct Case {
    double sigma;
    bool blotch;
  };
  const qm_clips::Layout layout = qm_clips::make_layout(640, 480, false, 1);
  for (const Case c : {Case{3, false}, Case{10, false}, Case{6, true}}) {
    SCOPED_TRACE(testing::Message() << "sigma " << c.sigma << (c.blotch ? " blotch" : ""));
    qm_clips::CameraSettings s;
    s.noise = c.sigma;
    s.blotch = c.blotch;
    const qm_clips::Camera camera(s, layout, 3);
    const size_t n = 640 * 480;
    // One and a half times the pixel count makes room for luma and quarter-size chroma planes. A
    // flat 128 throughout means that deviations in the output come from the camera; the statistics
    // read just the first n bytes, the luma.
    const std::vector<float> grey(n + n / 2, 128.0f);
    std::vector<uint8_t> out;
    camera.expose(grey, 11, &out);
    double sum = 0, sq = 0, next = 0;
    for (size_t i = 0; i < n; ++i) {
      const double d = out[i] - 128.0;
      sum += d;
      sq += d * d;
      // The last column is skipped so that the end of a row is not paired with the start of the
      // next, and so that the read stays inside the luma. That leaves 639 pairs a row, hence the
      // division by n - 480 below.
      if (i % 640 != 639) next += d * (out[i + 1] - 128.0);
    }
    // Mean square less squared mean, so a small brightness offset does not count as noise.
    const double var = sq / n - (sum / n) * (sum / n);
    EXPECT_NEAR(std::sqrt(var), c.sigma, 0.1 * c.sigma);
    const double correlation = next / (n - 480) / var;
    if (c.blotch)
      EXPECT_GT(correlation, 0.5);
    else
      EXPECT_LT(std::fabs(correlation), 0.05);
  }
}

TEST(ClipTableTest, EveryClipPlansWithinTheRanges) {
  for (const ClipSetup& c : qm_clips::clip_table()) {
    SCOPED_TRACE(c.name());
    // Planning alone gives the timings, so the whole table is checked without rendering a clip.
    const qm_clips::ClipPlan p = qm_clips::plan_clip(c);
    EXPECT_GE(c.turns, 4);
    EXPECT_LE(c.turns, 10);
    EXPECT_GE(p.seconds, 15.0);
    EXPECT_LE(p.seconds, 40.0);
    for (size_t k = 0; k < p.turns.size(); ++k) {
      EXPECT_GE(p.turns[k].duration, 0.4);
      EXPECT_LE(p.turns[k].duration, 1.5);
      const double next = k + 1 < p.turns.size() ? p.turns[k + 1].start : p.seconds;
      const qm_clips::TurnTimes tt = qm_clips::turn_times(p.turns[k]);
      // A rest begins once the leaf has settled and the hand has left, whichever is later. Landing
      // at 2.0 s with 1.6 s to settle, hand out at 3.0 s and the next turn at 5.0 s leave 1.4 s.
      const double rest = next - std::max(tt.land + p.turns[k].settle, tt.hand_out);
      EXPECT_GE(rest, 1.0) << "after turn " << k;
      EXPECT_LE(rest, 6.1) << "after turn " << k;
    }
  }
}

TEST(ClipTableTest, Sets) {
  std::vector<ClipSetup> clips;
  std::string error;
  ASSERT_TRUE(qm_clips::select_clips("ci", &clips, &error));
  ASSERT_EQ(clips.size(), 4u);
  double seconds = 0;
  for (const ClipSetup& c : clips) {
    EXPECT_EQ(c.width, 640);
    EXPECT_EQ(c.height, 480);
    seconds += qm_clips::plan_clip(c).seconds;
  }
  EXPECT_LE(seconds, 60.0);
  ASSERT_TRUE(qm_clips::select_clips("quick-640x480-30,clean-640x480-30", &clips, &error));
  // The vector still held the four clips of the first call, so a count of two also shows that a
  // selection replaces the old contents. The order asked for is kept.
  ASSERT_EQ(clips.size(), 2u);
  EXPECT_EQ(clips[0].condition, "quick");
  EXPECT_EQ(clips[1].condition, "clean");
  // One unknown name refuses the whole list, even beside a valid one, and the message names it.
  EXPECT_FALSE(qm_clips::select_clips("clean-640x480-30,nosuch", &clips, &error));
  EXPECT_NE(error.find("nosuch"), std::string::npos);
  EXPECT_FALSE(qm_clips::select_clips("", &clips, &error));
}

TEST(PgmTest, ReadsBinaryGreyAndRefusesTheRest) {
  struct Case {
    std::string bytes;
    bool ok;
    double first;  // the first pixel, 0-255
  };
  // Pixels are scaled to 0-255 by the header's maximum: 1 of 15 gives 17. The 65535 case has all
  // the bytes two 16-bit pixels need and is refused for its depth. A zero byte in these literals
  // would cut the string short.
  const Case cases[] = {
      {"P5\n# pdftoppm\n2 1\n255\n\x10\xF0", true, 16},
      {"P5 2 1 15 \x01\x0F", true, 17},
      {"P2\n2 1\n255\n16 240\n", false, 0},  // text PGM
      {"P5\n2 2\n255\n\x10\xF0", false, 0},  // pixels cut short
      {"P5\n2\n", false, 0},                 // header cut short
      {"P5\n2 1\n65535\n\x10\xF0\x10\xF0", false, 0},
  };
  for (const Case& c : cases) {
    qm_clips::Grey g;
    std::string error;
    const std::vector<uint8_t> bytes(c.bytes.begin(), c.bytes.end());
    EXPECT_EQ(qm_clips::parse_pgm(bytes, &g, &error), c.ok) << c.bytes;
    if (c.ok) {
      ASSERT_EQ(g.w, 2);
      EXPECT_NEAR(g.at(0, 0), c.first, 1e-3);
    }
  }
}

TEST(ClipMathTest, OwnSineExponentialAndLogarithmMatchTheLibrary) {
  // Covers more than six periods on either side of zero, with a step that lands on varying phases.
  for (double x = -40; x <= 40; x += 0.37) {
    EXPECT_NEAR(qm_clips::dsin(x), std::sin(x), 1e-12) << x;
    EXPECT_NEAR(qm_clips::dcos(x), std::cos(x), 1e-12) << x;
  }
  // The ratio tests relative error: near 30 the exponential is about 1e13, where an absolute
  // tolerance of 1e-12 is finer than a double can resolve.
  for (double x = -30; x <= 30; x += 0.71)
    EXPECT_NEAR(qm_clips::dexp(x) / std::exp(x), 1.0, 1e-12) << x;
  // Multiplying by 1.7 spreads the samples evenly over seven decades. Logarithms there stay below
  // 10 in size, so an absolute tolerance works.
  for (double v = 1e-3; v < 1e4; v *= 1.7) EXPECT_NEAR(qm_clips::dlog(v), std::log(v), 1e-12) << v;
}

}  // namespace
