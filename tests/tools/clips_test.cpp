// md-clips' generator: the same bytes on every build, truth that holds
// (pages still, turns not), files that md-replay's readers take, the
// camera's frame timing, the effects a phone adds (each doing what it says
// on a small render), and sets drawn from a seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "camera.h"
#include "clip_files.h"
#include "clip_math.h"
#include "clip_plan.h"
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
  bool curl, hand_rest, quick, slow_leaves, open_on_page;
  uint32_t seed;
};

class PageStillTest : public testing::TestWithParam<StillCase> {};

TEST_P(PageStillTest, PagesStillTurnsNot) {
  const StillCase& c = GetParam();
  ClipSetup setup = short_clip();
  setup.curl = c.curl;
  setup.hand_rest = c.hand_rest;
  setup.slow_leaves = c.slow_leaves;
  setup.open_on_page = c.open_on_page;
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
  ASSERT_EQ(r.clip.pages.size(), size_t(setup.turns + (c.open_on_page ? 1 : 0)));
  // A clip opening on a page has it from the first frame.
  EXPECT_EQ(r.clip.pages[0].first == 0, c.open_on_page);
  int64_t prev_last = -1;
  for (const qm_clips::PageRange& p : r.clip.pages) {
    for (int64_t f = p.first + 1; f <= p.last; ++f) {
      int most = 0;
      diff(size_t(p.first), size_t(f), &most);
      EXPECT_LE(most, 3) << "frame " << f << " against the page's first, " << p.first;
    }
    const int64_t turn_from = prev_last + 1;
    prev_last = p.last;
    if (p.first == 0) continue;
    // Between pages: a frame pair of the turn differs over 1 % of the frame.
    size_t moved = 0;
    for (int64_t f = std::max<int64_t>(1, turn_from); f <= p.first; ++f) {
      int most = 0;
      moved = std::max(moved, diff(size_t(f - 1), size_t(f), &most));
    }
    EXPECT_GT(moved, n / 100) << "the turn before frame " << p.first;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Turns, PageStillTest,
    testing::Values(StillCase{"plain", false, false, false, false, false, 7},
                    StillCase{"curled leaf", true, false, false, false, false, 8},
                    StillCase{"resting hand", false, true, false, false, false, 9},
                    StillCase{"quick", false, false, true, false, false, 10},
                    StillCase{"slow leaf", false, false, false, true, false, 11},
                    StillCase{"opens on a page", false, false, false, false, true, 12}),
    [](const testing::TestParamInfo<StillCase>& i) {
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

TEST(LeafTest, SlowLeafCreepsFlatOnTime) {
  qm_clips::Turn turn;
  turn.duration = 1.0;
  turn.edge_lift = 14;
  turn.flat = 1.2;
  const qm_clips::Layout layout = qm_clips::make_layout(640, 480, false, 1);
  const qm_clips::TurnTimes tt = qm_clips::turn_times(turn);
  auto lift = [&](double t) {
    return qm_clips::leaf_lift(qm_clips::leaf_at(turn, t, layout), layout);
  };
  EXPECT_NEAR(tt.flat, tt.land + 1.2, 1e-12);
  EXPECT_NEAR(lift(tt.land), 14, 1.0);
  EXPECT_GT(lift(tt.flat - 0.02), 0.25);
  EXPECT_LT(lift(tt.flat + 0.02), 0.25);
  // A creep: a fraction of a pixel a frame at 30 fps, several pixels over
  // half a second.
  for (double t = tt.land + 0.05; t < tt.flat; t += 1 / 30.0) {
    EXPECT_LT(lift(t) - lift(t + 1 / 30.0), 0.7) << t - tt.land;
    EXPECT_GT(lift(t) - lift(t + 1 / 30.0), 0.0) << t - tt.land;
  }
  EXPECT_GT(lift(tt.land + 0.3) - lift(tt.land + 0.8), 3.0);
}

// In a clip, the page after a slow leaf starts with the first frame whose
// exposure sees it flat.
TEST(LeafTest, SlowLeafPageStartsWhenItLiesFlat) {
  ClipSetup setup = short_clip();
  setup.slow_leaves = true;
  setup.fps = 30;
  const Rendered r = render(setup);
  const std::vector<qm_clips::FrameTime>& f = r.clip.frames;
  for (size_t k = 0; k < r.clip.plan.turns.size(); ++k) {
    const qm_clips::TurnTimes tt = qm_clips::turn_times(r.clip.plan.turns[k]);
    ASSERT_GT(tt.flat, tt.hand_out);  // the leaf, not the hand, ends the turn
    const int64_t first = r.clip.pages[k].first;
    EXPECT_GE(f[size_t(first)].t, tt.flat - 0.002) << "page " << k;
    EXPECT_LT(f[size_t(first - 1)].t, tt.flat) << "page " << k;
  }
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

// The heavy handheld shake: its displacement's and rotation's RMS as the
// table asks for them.
TEST(CameraTest, HeavyShakeRmsAndRotation) {
  const qm_clips::Layout layout = qm_clips::make_layout(640, 480, false, 1);
  qm_clips::CameraSettings s;
  s.shake = 2.5 / qm_clips::kShakeRms;
  s.rotation = 0.2;
  const qm_clips::Camera camera(s, layout, 4);
  std::vector<double> xs, ys, angles;
  for (int i = 0; i < 30 * 120; ++i) {
    const qm_clips::View v = camera.view(i / 30.0);
    xs.push_back(v.x(320, 240));
    ys.push_back(v.y(320, 240));
    angles.push_back(std::atan2(v.c, v.a) * 180 / qm_clips::kPi);
  }
  auto rms = [](const std::vector<double>& a, const std::vector<double>& b) {
    double ma = 0, mb = 0, sq = 0;
    for (size_t i = 0; i < a.size(); ++i) ma += a[i] / a.size(), mb += b[i] / b.size();
    for (size_t i = 0; i < a.size(); ++i)
      sq += (a[i] - ma) * (a[i] - ma) + (b[i] - mb) * (b[i] - mb);
    return std::sqrt(sq / a.size());
  };
  EXPECT_NEAR(rms(xs, ys), 2.5, 0.2);
  EXPECT_NEAR(rms(angles, std::vector<double>(angles.size(), 0.0)), 0.2, 0.03);
}

// A white-balance step or drift: paper and skin change colour by up to about
// 15 levels of chroma while their luma moves by a level or so.
TEST(CameraTest, WhiteBalanceMovesChromaNotLuma) {
  const qm_clips::Layout layout = qm_clips::make_layout(640, 480, false, 1);
  qm_clips::CameraSettings steps, drift;
  steps.casts = {{0.0, 0.5, 0.07, 0.023}, {2.0, 0.5, -0.14, -0.046}};
  drift.cast_drift = 0.03;
  const qm_clips::Camera stepping(steps, layout, 2), drifting(drift, layout, 2);
  struct Colour {
    double r, g, b;
  };
  const Colour colours[] = {{236, 231, 220}, {232, 190, 162}, {136, 90, 62}};
  for (const Colour& c : colours) {
    auto yuv = [&](const double k[3], double out[3]) {
      const double r = c.r * k[0], g = c.g * k[1], b = c.b * k[2];
      out[0] = 0.299 * r + 0.587 * g + 0.114 * b;
      out[1] = -0.168736 * r - 0.331264 * g + 0.5 * b;
      out[2] = 0.5 * r - 0.418688 * g - 0.081312 * b;
    };
    const double none[3] = {1, 1, 1};
    double plain[3];
    yuv(none, plain);
    double largest = 0;
    for (const double t : {1.0, 3.0}) {
      double k[3], cast[3];
      stepping.white_balance(t, k);
      yuv(k, cast);
      EXPECT_LT(std::fabs(cast[0] - plain[0]), 1.5) << c.r << " at " << t;
      largest = std::max(largest, std::hypot(cast[1] - plain[1], cast[2] - plain[2]));
    }
    EXPECT_GT(largest, 5.0) << c.r;
    EXPECT_LT(largest, 16.0) << c.r;
    for (double t = 0; t < 20; t += 0.5) {
      double k[3], cast[3];
      drifting.white_balance(t, k);
      yuv(k, cast);
      EXPECT_LT(std::fabs(cast[0] - plain[0]), 1.5) << c.r << " at " << t;
    }
  }
}

// The luma plane at a point between pixels (centres at integers).
double luma_at(const std::vector<uint8_t>& f, int w, int h, double x, double y) {
  x = std::min(std::max(x, 0.0), w - 1.001);
  y = std::min(std::max(y, 0.0), h - 1.001);
  const int i = int(x), j = int(y);
  const double tx = x - i, ty = y - j;
  auto at = [&](int a, int b) { return double(f[size_t(b) * size_t(w) + size_t(a)]); };
  return (1 - ty) * ((1 - tx) * at(i, j) + tx * at(i + 1, j)) +
         ty * ((1 - tx) * at(i, j + 1) + tx * at(i + 1, j + 1));
}

// The last frame wholly before t and the first wholly after `after`, inside
// one page; false when no page holds both.
bool frames_around(const ClipResult& clip, double t, double after, size_t* a, size_t* b) {
  const double e = clip.plan.camera.exposure_time;
  for (const qm_clips::PageRange& p : clip.pages) {
    int64_t before = -1, past = -1;
    for (int64_t f = p.first; f <= p.last; ++f) {
      if (clip.frames[size_t(f)].t + e < t) before = f;
      if (past < 0 && clip.frames[size_t(f)].t > after) past = f;
    }
    if (before >= 0 && past >= 0) {
      *a = size_t(before);
      *b = size_t(past);
      return true;
    }
  }
  return false;
}

// A phone move and a book slide leave the page as it was, seen through the
// new view: the frame after it, mapped back by the move's zoom and shift (or
// the slide's shift and turn) as the plan states them, is the frame before.
class MapTest : public testing::TestWithParam<bool> {};

TEST_P(MapTest, FrameAfterIsTheFrameBeforeUnderTheMap) {
  const bool slide = GetParam();
  ClipSetup setup = short_clip();
  setup.rest_min = setup.rest_max = 3.2;
  setup.phone_moves = !slide;
  setup.book_slides = slide;
  const Rendered r = render(setup);
  const qm_clips::ClipPlan& plan = r.clip.plan;
  const qm_clips::Layout& l = plan.layout;
  ASSERT_FALSE(slide ? plan.slides.empty() : plan.camera.moves.empty());
  const qm_clips::PhoneMove move = slide ? qm_clips::PhoneMove() : plan.camera.moves[0];
  const qm_clips::BookSlide knock = slide ? plan.slides[0] : qm_clips::BookSlide();
  const double from = slide ? knock.time : move.time;
  const double to = from + (slide ? knock.duration : move.duration);
  size_t a = 0, b = 0;
  ASSERT_TRUE(frames_around(r.clip, from, to, &a, &b));
  int w = 0, h = 0;
  const std::vector<std::vector<uint8_t>> frames = luma_frames(r, &w, &h);
  // The view before: the phone held a little askew, not quite centred.
  const qm_clips::Camera camera(plan.camera, l, setup.seed);
  const qm_clips::View v = camera.view(r.clip.frames[a].t);
  const double cx = 0.5 * w, cy = 0.5 * h, s = l.scale;
  const double board = 0.024 * l.page_h;
  // Distance outside the book's cover board (negative inside).
  auto outside = [&](double x, double y) {
    return std::max({l.gutter - l.page_w - board - x, x - l.gutter - l.page_w - board,
                     l.top - board - y, y - l.top - l.page_h - board});
  };
  const double turn = knock.angle * qm_clips::kPi / 180;
  const double mx = l.gutter, my = l.top + 0.5 * l.page_h;
  double mapped = 0, unmapped = 0;
  int n = 0;
  for (int y = 24; y < h - 24; ++y)
    for (int x = 24; x < w - 24; ++x) {
      const double px = x + 0.5, py = y + 0.5;
      double qx, qy;  // where the earlier frame saw what this pixel sees
      if (!slide) {
        if (std::hypot(px - cx, py - cy) > 0.35 * h) continue;  // vignetting stays put
        // Zoomed about the centre, then shifted in the world (the view's axes
        // turned by the phone's slant).
        const double sx = move.dx * s, sy = move.dy * s;
        qx = cx + (px - cx) / (1 + move.zoom) + v.a * sx + v.c * sy;
        qy = cy + (py - cy) / (1 + move.zoom) + v.b * sx + v.d * sy;
      } else {
        // The world point, and the book's point there: shifted back, turned back.
        const double wx = v.x(px, py) - 0.5, wy = v.y(px, py) - 0.5;
        const double dx = wx - mx - knock.dx * s, dy = wy - my - knock.dy * s;
        const double bx = mx + std::cos(turn) * dx + std::sin(turn) * dy;
        const double by = my - std::sin(turn) * dx + std::cos(turn) * dy;
        // The desk and the book each keep their picture; their borders change.
        if (std::fabs(outside(bx, by)) < 10 || std::fabs(outside(wx, wy)) < 10) continue;
        const bool book = outside(bx, by) < 0;
        qx = book ? v.back_x(bx + 0.5, by + 0.5) : px;
        qy = book ? v.back_y(bx + 0.5, by + 0.5) : py;
      }
      const double before = luma_at(frames[a], w, h, qx - 0.5, qy - 0.5);
      const double now = frames[b][size_t(y) * size_t(w) + size_t(x)];
      mapped += std::fabs(now - before);
      unmapped += std::fabs(now - frames[a][size_t(y) * size_t(w) + size_t(x)]);
      ++n;
    }
  ASSERT_GT(n, w * h / 10);
  mapped /= n;
  unmapped /= n;
  // Resampling the print twice (and turning it, for a slide) costs a few levels.
  EXPECT_LT(mapped, 3.5) << "unmapped " << unmapped;
  EXPECT_GT(unmapped, 4 * mapped);
}

INSTANTIATE_TEST_SUITE_P(PhoneAndBook, MapTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& i) {
                           return std::string(i.param ? "book_slide" : "phone_move");
                         });

// Sum of the luma steps between neighbours: what blur takes away.
double sharpness(const std::vector<uint8_t>& f, int w, int h) {
  double s = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x + 1 < w; ++x)
      s += std::abs(int(f[size_t(y) * size_t(w) + size_t(x) + 1]) -
                    int(f[size_t(y) * size_t(w) + size_t(x)]));
  return s;
}

// An autofocus hunt blurs the page and breathes, then leaves it exactly as
// it was: the frame after it equals the page's last frame.
TEST(FocusTest, HuntBlursThenSharpensBack) {
  ClipSetup setup = short_clip();
  setup.focus = true;
  setup.fps = 30;
  const Rendered r = render(setup);
  int w = 0, h = 0;
  const std::vector<std::vector<uint8_t>> frames = luma_frames(r, &w, &h);
  const qm_clips::ClipPlan& plan = r.clip.plan;
  const qm_clips::Camera camera(plan.camera, plan.layout, setup.seed);
  const double e = plan.camera.exposure_time;
  int tested = 0;
  for (const qm_clips::FocusHunt& hunt : plan.camera.hunts) {
    if (hunt.sigma < 1.2) continue;  // a re-lock pulse
    const double peak = hunt.start + 0.35 * hunt.duration;
    size_t at_peak = 0, after = 0;
    if (!frames_around(r.clip, peak + 0.5 * e, hunt.start + hunt.duration, &at_peak, &after))
      continue;
    // The frame whose exposure holds the peak.
    while (at_peak + 1 < after && r.clip.frames[at_peak].t + 0.5 * e < peak - 0.02) ++at_peak;
    if (camera.focus_blur(r.clip.frames[at_peak].t + 0.5 * e) < 0.5 * plan.layout.scale) continue;
    size_t last = after;
    for (const qm_clips::PageRange& p : r.clip.pages)
      if (int64_t(after) >= p.first && int64_t(after) <= p.last) last = size_t(p.last);
    EXPECT_LT(sharpness(frames[at_peak], w, h), 0.8 * sharpness(frames[last], w, h));
    int most = 0;
    for (size_t i = 0; i < frames[after].size(); ++i)
      most = std::max(most, std::abs(int(frames[after][i]) - int(frames[last][i])));
    EXPECT_LE(most, 3) << "frame " << after << " against " << last;
    ++tested;
  }
  EXPECT_GE(tested, 1);
}

// Glossy paper: the highlight lowers the print's contrast where it lies and
// changes nothing beyond it.
TEST(GlareTest, HighlightWashesPrintOutWhereItLies) {
  ClipSetup matt = short_clip(), glossy = short_clip();
  glossy.glare = 0.75;
  const Rendered a = render(matt), b = render(glossy);
  int w = 0, h = 0;
  const std::vector<std::vector<uint8_t>> fa = luma_frames(a, &w, &h), fb = luma_frames(b, &w, &h);
  ASSERT_EQ(fa.size(), fb.size());
  const qm_clips::Glare& g = b.clip.plan.glare;
  ASSERT_GT(g.strength, 0.3);
  const qm_clips::Camera camera(b.clip.plan.camera, b.clip.plan.layout, glossy.seed);
  const size_t f = size_t(b.clip.pages[0].last);
  const qm_clips::View v = camera.view(b.clip.frames[f].t);
  const double cx = v.back_x(g.x + 0.5, g.y + 0.5), cy = v.back_y(g.x + 0.5, g.y + 0.5);
  const double radius = g.radius * b.clip.plan.layout.scale;
  double sa = 0, sqa = 0, sb = 0, sqb = 0;
  int n = 0, changed_beyond = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const size_t i = size_t(y) * size_t(w) + size_t(x);
      const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
      changed_beyond += d > radius + 3 && fa[f][i] != fb[f][i];
      if (d < 0.3 * radius) {
        sa += fa[f][i], sqa += double(fa[f][i]) * fa[f][i];
        sb += fb[f][i], sqb += double(fb[f][i]) * fb[f][i];
        ++n;
      }
    }
  EXPECT_EQ(changed_beyond, 0);
  ASSERT_GT(n, 50);
  const double contrast_matt = std::sqrt(sqa / n - (sa / n) * (sa / n));
  const double contrast_glossy = std::sqrt(sqb / n - (sb / n) * (sb / n));
  EXPECT_LT(contrast_glossy, 0.75 * contrast_matt);
  EXPECT_GT(sb, sa);
}

// A drawn set: the same seed writes the same bytes; another seed another
// script (timings, pages) over the same conditions.
TEST(DrawnSetTest, SameSeedSameBytesOtherSeedOtherScript) {
  const ClipSetup a = qm_clips::drawn_clip(short_clip(), 5);
  const ClipSetup b = qm_clips::drawn_clip(short_clip(), 6);
  EXPECT_EQ(a.name(), short_clip().name());
  const Rendered ra = render(a), again = render(a), rb = render(b);
  EXPECT_TRUE(ra.bytes == again.bytes);
  EXPECT_FALSE(ra.bytes == rb.bytes);
  EXPECT_NE(a.first_page, b.first_page);
  ASSERT_EQ(ra.clip.pages.size(), rb.clip.pages.size());
  EXPECT_NE(ra.clip.pages[0].first, rb.clip.pages[0].first);
  EXPECT_NE(ra.clip.plan.turns[1].start, rb.clip.plan.turns[1].start);
  EXPECT_NE(ra.clip.page_images, rb.clip.page_images);
}

// The table's clips and two sets drawn from seeds: rests, turns and the
// phone's events within their ranges, and the events that leave a page the
// same page (a phone move, a book slide) inside a rest, clear of the turns.
TEST(ClipTableTest, EveryClipPlansWithinTheRanges) {
  for (const uint32_t set_seed : {0u, 1u, 2u}) {
    for (ClipSetup c : qm_clips::clip_table()) {
      if (set_seed > 0) c = qm_clips::drawn_clip(c, set_seed);
      SCOPED_TRACE(c.name() + " seed " + std::to_string(set_seed));
      const qm_clips::ClipPlan p = qm_clips::plan_clip(c);
      EXPECT_GE(c.turns, 4);
      EXPECT_LE(c.turns, 10);
      EXPECT_GE(p.seconds, 15.0);
      EXPECT_LE(p.seconds, 45.0);
      // Each rest: from the leaf lying flat and the hand gone to the next turn.
      std::vector<std::pair<double, double>> rests;
      if (p.opens_on_page) rests.push_back({0.0, p.turns[0].start});
      for (size_t k = 0; k < p.turns.size(); ++k) {
        EXPECT_GE(p.turns[k].duration, 0.4);
        EXPECT_LE(p.turns[k].duration, 1.5);
        const double next = k + 1 < p.turns.size() ? p.turns[k + 1].start : p.seconds;
        const qm_clips::TurnTimes tt = qm_clips::turn_times(p.turns[k]);
        rests.push_back({std::max(tt.flat, tt.hand_out), next});
        const double rest = next - rests.back().first;
        EXPECT_GE(rest, 1.0) << "after turn " << k;
        // The last rest of a clip of fixed length takes what is left.
        const bool fitted = c.length > 0 && k + 1 == p.turns.size();
        EXPECT_LE(rest, fitted ? 8.0 : 6.1) << "after turn " << k;
        if (c.slow_leaves) {
          EXPECT_GE(p.turns[k].edge_lift, 4.0);
          EXPECT_LE(p.turns[k].edge_lift, 14.0);
          EXPECT_GE(p.turns[k].flat, 1.0);
          EXPECT_LE(p.turns[k].flat, 1.7);
        }
      }
      auto in_a_rest = [&](double from, double to) {
        for (const auto& r : rests)
          if (from >= r.first && to <= r.second - 0.3) return true;
        return false;
      };
      for (const qm_clips::PhoneMove& m : p.camera.moves) {
        EXPECT_TRUE(in_a_rest(m.time, m.time + m.duration)) << "a move at " << m.time;
        EXPECT_LE(std::fabs(m.zoom), 0.06);
        EXPECT_GE(std::hypot(m.dx, m.dy), 4 - 1e-9);
        EXPECT_LE(std::hypot(m.dx, m.dy), 20.0);
        EXPECT_GE(m.duration, 0.5);
        EXPECT_LE(m.duration, 1.0);
      }
      for (const qm_clips::BookSlide& b : p.slides) {
        EXPECT_TRUE(in_a_rest(b.time, b.time + b.duration)) << "a slide at " << b.time;
        EXPECT_GE(std::hypot(b.dx, b.dy), 10 - 1e-9);
        EXPECT_LE(std::hypot(b.dx, b.dy), 40.0);
      }
      for (const qm_clips::FocusHunt& h : p.camera.hunts) {
        EXPECT_LE(h.sigma, 2.5);
        EXPECT_LE(std::fabs(h.breathing), 0.005);
        EXPECT_GE(h.duration, 0.15);
        EXPECT_LE(h.duration, 1.0);
      }
      EXPECT_EQ(c.phone_moves, !p.camera.moves.empty());
      EXPECT_EQ(c.book_slides, !p.slides.empty());
      EXPECT_EQ(c.focus, !p.camera.hunts.empty());
    }
  }
}

TEST(ClipTableTest, Sets) {
  std::vector<ClipSetup> clips;
  std::string error;
  // The short set: every condition of the table once, alone, at 640x480
  // (the combined clips and the larger frames are the full set's), short
  // enough for the test command.
  ASSERT_TRUE(qm_clips::select_clips("ci", &clips, &error));
  std::vector<std::string> conditions;
  double seconds = 0;
  for (const ClipSetup& c : clips) {
    EXPECT_EQ(c.width, 640);
    EXPECT_EQ(c.height, 480);
    conditions.push_back(c.condition);
    seconds += qm_clips::plan_clip(c).seconds;
  }
  std::sort(conditions.begin(), conditions.end());
  EXPECT_EQ(std::adjacent_find(conditions.begin(), conditions.end()), conditions.end());
  std::vector<ClipSetup> all;
  ASSERT_TRUE(qm_clips::select_clips("all", &all, &error));
  std::vector<std::string> alone;
  for (const ClipSetup& c : all)
    if (c.width == 640 && c.condition.rfind("combined", 0) != 0) alone.push_back(c.condition);
  std::sort(alone.begin(), alone.end());
  alone.erase(std::unique(alone.begin(), alone.end()), alone.end());
  EXPECT_EQ(conditions, alone);
  EXPECT_LE(seconds, 600.0);
  ASSERT_TRUE(qm_clips::select_clips("phone", &clips, &error));
  EXPECT_GE(clips.size(), 8u);
  ASSERT_TRUE(qm_clips::select_clips("quick-640x480-30,clean-640x480-30", &clips, &error));
  ASSERT_EQ(clips.size(), 2u);
  EXPECT_EQ(clips[0].condition, "quick");
  EXPECT_EQ(clips[1].condition, "clean");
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
