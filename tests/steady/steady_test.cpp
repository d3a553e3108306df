// The steady detector on small scenes: what each of its parts absorbs and
// what it must still see, its refusals, and its timing in milliseconds.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "steady/frame_formats.h"
#include "steady/scene.h"
#include "steady_detect_c.h"

namespace {

using qm_test::Shot;

constexpr int kW = 640, kH = 480;

// Zeroing the whole record, padding included, lets two results be compared with memcmp. size has
// to be set before use, because steadyDetectorResult refuses a record of another size.
SteadyResultQM result_record() {
  SteadyResultQM r;
  std::memset(&r, 0, sizeof r);
  r.size = sizeof r;
  return r;
}

SteadySettingsQM defaults() {
  SteadySettingsQM s;
  steadySettingsDefaults(&s);
  return s;
}

// A detector fed shot after shot at a frame rate, in a pixel format and
// size, noting its sends.
struct Camera {
  explicit Camera(const SteadySettingsQM& s, int fps = 30,
                  const qm_test::FrameFormat& format = qm_test::kFrameFormats[0])
      : fps(fps), format(format) {
    int error = 1;
    d = steadyDetectorCreate(&s, &error);
    EXPECT_EQ(error, 0);
    EXPECT_NE(d, nullptr);
  }
  ~Camera() { steadyDetectorFree(d); }

  // The shot for ms milliseconds; returns the sends in that time.
  int show(const Shot& s, int64_t ms) {
    const qm_test::FormattedFrame shot(qm_test::paint_nv21(s, width, height), width, height,
                                       format);
    const CameraFrameQM& frame = shot.frame();
    const int64_t end = t + ms;
    int sent = 0;
    for (; t < end; t += 1000 / fps) {
      out.assign(size_t(steadyOutSize(d, &frame)), 0);
      const int n = steadyDetectorFrame(d, &frame, t, out.data(), out.size());
      EXPECT_GE(n, 0) << steadyErrorText(n);
      if (n > 0) {
        sends.push_back(t);
        sentBytes = out;
        ++sent;
      }
      steadyDetectorResult(d, &last);
      if (std::getenv("QM_STEADY_TRACE"))
        std::printf(
            "%6lld %-8s %-11s changed %.3f light %+.3f noise %.2f thr %.2f skin %.3f page %.3f%s\n",
            static_cast<long long>(t), steadyStateText(last.state), steadyHeldText(last.held),
            last.changed, last.light, last.noise, last.threshold, last.skin, last.pageDifference,
            n > 0 ? " SENT" : "");
    }
    return sent;
  }
  // A page turn: frames of other print and a hand, moving, for about 600 ms.
  void turn(uint32_t seed) {
    for (int k = 0; k < 6; ++k) {
      Shot s;
      s.page = seed * 100 + uint32_t(k);
      s.handX0 = 80 * k;
      s.handX1 = 80 * k + 160;
      s.handY0 = 120;
      s.handY1 = 400;
      show(s, 100);
    }
  }

  SteadyDetectorQM* d = nullptr;
  int fps;
  const qm_test::FrameFormat& format;
  int width = kW, height = kH;
  int64_t t = 1000;
  std::vector<uint8_t> out, sentBytes;
  std::vector<int64_t> sends;
  SteadyResultQM last = result_record();
};

// A page as a phone's lens sees it: print softened by a pixel or so.
Shot page(uint32_t seed) {
  Shot s;
  s.page = seed;
  s.soften = 1;
  return s;
}

TEST(SteadySettings, DefaultsAreAcceptedAndEachRangeRefused) {
  EXPECT_EQ(steadySettingsCheck(nullptr), QM_STEADY_E_SIZE);
  SteadySettingsQM s = defaults();
  EXPECT_EQ(s.size, sizeof(SteadySettingsQM));
  EXPECT_EQ(steadySettingsCheck(&s), 0);
  struct Case {
    int SteadySettingsQM::*field;
    int bad;
    int code;
  };
  const Case cases[] = {
      {&SteadySettingsQM::cells, 7, QM_STEADY_E_CELLS},
      {&SteadySettingsQM::cells, 129, QM_STEADY_E_CELLS},
      {&SteadySettingsQM::cellRows, 0, QM_STEADY_E_CELL_ROWS},
      {&SteadySettingsQM::average, 2, QM_STEADY_E_AVERAGE},
      {&SteadySettingsQM::light, -1, QM_STEADY_E_LIGHT},
      {&SteadySettingsQM::adaptive, 2, QM_STEADY_E_ADAPTIVE},
      {&SteadySettingsQM::threshold, 0, QM_STEADY_E_THRESHOLD},
      {&SteadySettingsQM::thresholdMin, 2551, QM_STEADY_E_THRESHOLD_MIN},
      {&SteadySettingsQM::thresholdMax, 20, QM_STEADY_E_THRESHOLD_MAX},  // below the minimum
      {&SteadySettingsQM::noiseFactor, 9, QM_STEADY_E_NOISE_FACTOR},
      {&SteadySettingsQM::shake, 101, QM_STEADY_E_SHAKE},
      {&SteadySettingsQM::despeckle, 3, QM_STEADY_E_DESPECKLE},
      {&SteadySettingsQM::stillShare, -1, QM_STEADY_E_STILL_SHARE},
      {&SteadySettingsQM::moveShare, 7, QM_STEADY_E_MOVE_SHARE},  // below stillShare
      {&SteadySettingsQM::settleMs, 60001, QM_STEADY_E_SETTLE_MS},
      {&SteadySettingsQM::sendWaitMs, -1, QM_STEADY_E_SEND_WAIT_MS},
      {&SteadySettingsQM::guard, 2, QM_STEADY_E_GUARD},
      {&SteadySettingsQM::guardLevel, 0, QM_STEADY_E_GUARD_LEVEL},
      {&SteadySettingsQM::hand, 2, QM_STEADY_E_HAND},
      {&SteadySettingsQM::handShare, 1001, QM_STEADY_E_HAND_SHARE},
      {&SteadySettingsQM::sendWhole, 2, QM_STEADY_E_SEND_WHOLE},
      {&SteadySettingsQM::guardSearch, 2, QM_STEADY_E_GUARD_SEARCH},
      {&SteadySettingsQM::guardPrint, -1, QM_STEADY_E_GUARD_PRINT},
      {&SteadySettingsQM::handFollow, 2, QM_STEADY_E_HAND_FOLLOW},
      {&SteadySettingsQM::creepLevel, 1001, QM_STEADY_E_CREEP_LEVEL},
      {&SteadySettingsQM::handWatch, 2, QM_STEADY_E_HAND_WATCH},
      {&SteadySettingsQM::quickLearn, -1, QM_STEADY_E_QUICK_LEARN},
      {&SteadySettingsQM::creepPace, 1001, QM_STEADY_E_CREEP_PACE},
  };
  for (const Case& c : cases) {
    SteadySettingsQM bad = defaults();
    bad.*c.field = c.bad;
    EXPECT_EQ(steadySettingsCheck(&bad), c.code) << steadyErrorText(c.code);
    int error = 0;
    EXPECT_EQ(steadyDetectorCreate(&bad, &error), nullptr);
    EXPECT_EQ(error, c.code);
    EXPECT_STRNE(steadyErrorText(c.code), "");
  }
  SteadySettingsQM other = defaults();
  other.size = sizeof(SteadySettingsQM) + 4;
  EXPECT_EQ(steadySettingsCheck(&other), QM_STEADY_E_SIZE);
}

// Takes the result before and after a series of refused calls and expects identical bytes, with
// the output buffer untouched. The first frames give the detector a state that a wrongly accepted
// call could alter.
TEST(SteadyDetector, RefusedCallsChangeNothing) {
  Camera cam(defaults());
  cam.show(page(1), 300);
  SteadyResultQM before = result_record();
  ASSERT_EQ(steadyDetectorResult(cam.d, &before), 0);

  const std::vector<uint8_t> f = qm_test::paint_nv21(page(2), kW, kH);
  CameraFrameQM frame = qm_test::nv21_frame(f, kW, kH);
  // The 0xAB filling shows up any write, which zeros could hide.
  std::vector<uint8_t> out(size_t(steadyOutSize(cam.d, &frame)), 0xAB);
  EXPECT_EQ(steadyDetectorFrame(cam.d, &frame, cam.t, out.data(), out.size() - 1), QM_FRAME_E_OUT);
  EXPECT_EQ(steadyDetectorFrame(cam.d, &frame, cam.t, nullptr, out.size()), QM_FRAME_E_OUT);
  EXPECT_EQ(steadyDetectorFrame(cam.d, nullptr, cam.t, out.data(), out.size()), QM_FRAME_E_RECORD);
  EXPECT_EQ(steadyDetectorFrame(nullptr, &frame, cam.t, out.data(), out.size()),
            QM_STEADY_E_DETECTOR);
  CameraFrameQM odd = frame;
  odd.width = kW - 1;
  EXPECT_EQ(steadyDetectorFrame(cam.d, &odd, cam.t, out.data(), out.size()), QM_FRAME_E_WIDTH);
  CameraFrameQM shortPlane = frame;
  // The packed frame is one plane of 640 x 480 x 3 / 2 = 460800 bytes, so 460799 is the longest
  // length that must still be refused.
  shortPlane.planes[0].length -= 1;
  EXPECT_EQ(steadyDetectorFrame(cam.d, &shortPlane, cam.t, out.data(), out.size()),
            QM_FRAME_E_Y_LENGTH);

  SteadyResultQM after = result_record();
  ASSERT_EQ(steadyDetectorResult(cam.d, &after), 0);
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
  EXPECT_EQ(out, std::vector<uint8_t>(out.size(), 0xAB));

  SteadyResultQM wrongSize = result_record();
  wrongSize.size -= 4;
  EXPECT_EQ(steadyDetectorResult(cam.d, &wrongSize), QM_STEADY_E_SIZE);
  EXPECT_EQ(steadyDetectorResult(cam.d, nullptr), QM_STEADY_E_DETECTOR);
}

TEST(SteadyDetector, SendsAPageOnceItRestsAndNotAgainWhileNothingChanges) {
  Camera cam(defaults());
  cam.turn(9);
  EXPECT_EQ(cam.show(page(1), 3000), 1);
  EXPECT_EQ(cam.last.state, QM_STEADY_REST);
  EXPECT_EQ(cam.last.held, QM_STEADY_HELD_NONE);
  EXPECT_EQ(cam.last.gridWidth, 64);
  EXPECT_EQ(cam.last.gridHeight, 48);
  // Sent once the scene had been still for settleMs, within a frame or two.
  ASSERT_EQ(cam.sends.size(), 1u);
  // The 3000 ms are fed as 91 frames of 33 ms, 3003 ms in all, so this point lies 3 ms after the
  // first resting frame.
  const int64_t restFrom = cam.t - 3000;
  EXPECT_GE(cam.sends[0] - restFrom, defaults().settleMs);
  EXPECT_LE(cam.sends[0] - restFrom, defaults().settleMs + 2 * 34);
}

TEST(SteadyDetector, SendsTheFrameAsTheCameraFrameCallsWriteIt) {
  SteadySettingsQM s = defaults();
  for (int whole = 0; whole <= 1; ++whole) {
    s.sendWhole = whole;
    Camera cam(s);
    cam.turn(3);
    ASSERT_EQ(cam.show(page(1), 600), 1);
    const std::vector<uint8_t> f = qm_test::paint_nv21(page(1), kW, kH);
    // The exact detector's writer on the same frame, made to send at once.
    MotionDetection md = QM_MOTION_STATIC_DEFAULTS;
    // With state already at send_state, one call is enough to make the exact detector write its
    // output, which then serves as the reference bytes.
    md.state = md.send_state;
    const CameraFrameQM frame = qm_test::nv21_frame(f, kW, kH);
    std::vector<uint8_t> expected(size_t(getFrameOutSize(&frame, whole)));
    ASSERT_EQ(getMotionResultFrameThreshold(&md, &frame, 10000, 1 << 30, 1 << 30, whole,
                                            expected.data(), expected.size()),
              int(expected.size()));
    // The call leaves its reference image in md, and the caller has to release it.
    cvFreeImageQM(md.frame1);
    EXPECT_EQ(cam.sentBytes, expected) << "sendWhole " << whole;
  }
}

// Each row: a change during a page's rest, and the sends it causes with the
// part that should absorb it on and off.
struct Disturbance {
  const char* what;
  int SteadySettingsQM::*part;
  Shot during;
  // Sends counted over the quiet rest and the disturbed one together: 1 is the page alone, 2 means
  // the change was sent as well.
  int withPart, withoutPart;
};

class RestDisturbed : public ::testing::TestWithParam<Disturbance> {};

TEST_P(RestDisturbed, ThePartThatAbsorbsItKeepsTheSendsToOne) {
  const Disturbance& c = GetParam();
  for (int on = 1; on >= 0; --on) {
    SteadySettingsQM s = defaults();
    s.*c.part = on;
    // Without the guard too, so that only the part itself holds the change.
    if (c.part != &SteadySettingsQM::guard) s.guard = 0;
    Camera cam(s);
    cam.turn(5);
    int sends = cam.show(page(1), 1500);
    sends += cam.show(c.during, 1500);
    EXPECT_EQ(sends, on ? c.withPart : c.withoutPart) << c.what << (on ? " with" : " without");
  }
}

Shot brighter() {
  Shot s = page(1);
  // Paper at 215 would reach 279 and stops at 255, while full ink goes from 50 to 65. The step is
  // therefore not one common factor over the frame.
  s.gain = 1.3;  // paper clips at 255
  return s;
}
Shot banded() {
  Shot s = page(1);
  // Three bands over the height, each swinging the light by 6 percent: paper varies between about
  // 202 and 228.
  s.flicker = 0.06;
  s.flickerPhase = 0.33;
  return s;
}
Shot shadowed() {
  Shot s = page(1);
  // The light drops by 35 percent at the middle column, taking paper from 215 to about 140, and
  // recovers smoothly to both sides. Unlike an exposure step, this changes only part of the frame.
  s.shadowX = 320;
  return s;
}
Shot bumped() {
  Shot s = page(1);
  s.dx = 18;
  s.dy = 12;
  return s;
}

INSTANTIATE_TEST_SUITE_P(
    Steady, RestDisturbed,
    ::testing::Values(Disturbance{"an exposure step", &SteadySettingsQM::light, brighter(), 1, 2},
                      Disturbance{"flicker bands", &SteadySettingsQM::light, banded(), 1, 2},
                      Disturbance{"a shadow", &SteadySettingsQM::guard, shadowed(), 1, 2},
                      Disturbance{"a bump of the phone", &SteadySettingsQM::guard, bumped(), 1, 2}),
    [](const ::testing::TestParamInfo<Disturbance>& i) {
      // GoogleTest accepts only letters, digits and underscores in a parameter's name, so "a
      // shadow" becomes "a_shadow".
      std::string name = i.param.what;
      for (char& ch : name)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

TEST(SteadyDetector, APageTurnWithALightChangeIsStillAPage) {
  Camera cam(defaults());
  cam.turn(1);
  EXPECT_EQ(cam.show(page(1), 1500), 1);
  cam.turn(2);
  Shot next = page(2);
  // Paper falls from 215 to about 161 in the same turn that brings new print. Tolerance for light
  // must not swallow the new page.
  next.gain = 0.75;
  EXPECT_EQ(cam.show(next, 1500), 1);
}

TEST(SteadyDetector, ANewPageOfSimilarTextIsSent) {
  Camera cam(defaults());
  cam.turn(1);
  EXPECT_EQ(cam.show(page(1), 1500), 1);
  // Same layout, other words; with the hand gone before it rests.
  cam.turn(2);
  EXPECT_EQ(cam.show(page(2), 1500), 1);
  // guardLevel counts tenths of the unit of pageDifference, hence the factor: a difference of 2.5
  // compares as 25.
  EXPECT_GT(cam.last.pageDifference * 10, defaults().guardLevel);
}

TEST(SteadyDetector, ARestingHandHoldsTheSendUntilItLeaves) {
  for (int hand = 1; hand >= 0; --hand) {
    SteadySettingsQM s = defaults();
    s.hand = hand;
    Camera cam(s);
    cam.turn(1);
    EXPECT_EQ(cam.show(page(1), 1500), 1);
    cam.turn(2);
    Shot resting = page(2);
    // The hand covers 240 x 200 of 640 x 480 pixels, about 156 thousandths of the frame. handShare
    // is in thousandths, which is why skin is multiplied by 1000 below.
    resting.handX0 = 400;
    resting.handX1 = 640;
    resting.handY0 = 200;
    resting.handY1 = 400;
    const int whileResting = cam.show(resting, 2000);
    if (hand) {
      EXPECT_EQ(whileResting, 0);
      EXPECT_EQ(cam.last.held, QM_STEADY_HELD_HAND);
      EXPECT_GT(cam.last.skin * 1000, s.handShare);
      EXPECT_EQ(cam.show(page(2), 1500), 1) << "the page, once the hand has gone";
    } else {
      EXPECT_EQ(whileResting, 1) << "the hand sent as a page";
    }
  }
}

TEST(SteadyDetector, SettlesAfterTheSameTimeAt15And30Fps) {
  int64_t delay[2];
  const int rates[2] = {15, 30};
  for (int k = 0; k < 2; ++k) {
    Camera cam(defaults(), rates[k]);
    cam.turn(1);
    // Taken before the first resting frame, so the delay is measured from that frame's own time.
    // The turn itself takes 792 ms at both rates.
    const int64_t restFrom = cam.t;
    ASSERT_EQ(cam.show(page(1), 1500), 1);
    delay[k] = cam.sends[0] - restFrom;
  }
  EXPECT_GE(delay[0], defaults().settleMs);
  EXPECT_GE(delay[1], defaults().settleMs);
  // The delays may differ by one frame of the slower camera, 66 ms. Settling by a count of frames
  // would take twice as long at 15 fps as at 30.
  EXPECT_LE(std::abs(delay[0] - delay[1]), 1000 / 15);
}

TEST(SteadyDetector, TheThresholdFollowsTheNoise) {
  for (int adaptive = 1; adaptive >= 0; --adaptive) {
    SteadySettingsQM s = defaults();
    s.adaptive = adaptive;
    s.shake = 0;       // which would learn to forgive the noise in textured cells
    s.threshold = 10;  // one grey level: what a fixed setting for a quiet camera might be
    Camera cam(s);
    cam.turn(1);
    int sends = 0;
    for (uint32_t k = 0; k < 60; ++k) {
      Shot noisy = page(1);
      noisy.noise = 12;
      // A new seed for each frame makes the noise change over time; with one seed it would be a
      // fixed pattern that looks like print at rest.
      noisy.noiseSeed = k;
      sends += cam.show(noisy, 1000 / 30);
    }
    if (adaptive) {
      EXPECT_EQ(sends, 1);
      EXPECT_GT(cam.last.noise, 1.0f);
      // The threshold is reported in grey levels while the setting is in tenths, so the fixed
      // value of 10 means 1.0 here and the adapted one must exceed three times that.
      EXPECT_GT(cam.last.threshold, 3.0f);
    } else {
      EXPECT_EQ(sends, 0) << "a threshold below the noise never settles";
      EXPECT_EQ(cam.last.state, QM_STEADY_MOVING);
    }
  }
}

TEST(SteadyDetector, AShakingHandSettlesOnlyWithTheShakeForgiven) {
  for (int shake = 1; shake >= 0; --shake) {
    SteadySettingsQM s = defaults();
    s.shake = shake ? defaults().shake : 0;
    s.guard = 0;
    Camera cam(s);
    cam.turn(1);
    // Tremor: the view moves by up to a pixel from frame to frame, over
    // print as crisp as it gets.
    static const double kX[] = {0, 0.7, 0.2, -0.6, -0.9, -0.3, 0.5, 0.9};
    static const double kY[] = {0, -0.4, -0.8, -0.3, 0.4, 0.7, 0.3, -0.2};
    int sends = 0;
    for (int k = 0; k < 90; ++k) {
      Shot shaken = page(1);
      shaken.soften = 0;
      shaken.dx = kX[k % 8];
      shaken.dy = kY[(k * 3) % 8];
      sends += cam.show(shaken, 1000 / 30);
    }
    EXPECT_EQ(sends, shake ? 1 : 0) << "shake " << shake;
  }
}

// A skin-toned desk beside the page, and the phone moved closer and aside
// during the rest: more desk comes into view. With the background following
// the page it is no hand: the same page is held as such, and the next page,
// seen from there, is sent; without, the new desk holds every send as a
// hand.
TEST(SteadyDetector, DeskNewlyInViewAfterAPhoneMoveIsNoHand) {
  for (int follow = 1; follow >= 0; --follow) {
    SteadySettingsQM s = defaults();
    s.handFollow = follow;
    Camera cam(s);
    Shot kept = page(1);
    kept.deskX = 40;
    ASSERT_EQ(cam.show(kept, 1500), 1) << "the first page, the desk in view from the start";
    Shot moved = kept;
    moved.dx = -30;
    moved.dy = 6;
    moved.scale = 0.97;
    EXPECT_EQ(cam.show(moved, 1500), 0);
    EXPECT_EQ(cam.last.held, follow ? QM_STEADY_HELD_SAME_PAGE : QM_STEADY_HELD_HAND);
    cam.turn(2);
    Shot next = moved;
    next.page = 2;
    EXPECT_EQ(cam.show(next, 1500), follow ? 1 : 0) << "follow " << follow;
  }
}

TEST(SteadyDetector, TooSoonWaitsForTheSendWait) {
  SteadySettingsQM s = defaults();
  s.sendWaitMs = 3000;
  Camera cam(s);
  cam.turn(1);
  EXPECT_EQ(cam.show(page(1), 1000), 1);
  cam.turn(2);
  // This rest ends 2442 ms after the first page came to rest, and that page was sent later still,
  // so the 3000 ms cannot be over yet.
  EXPECT_EQ(cam.show(page(2), 600), 0);
  EXPECT_EQ(cam.last.state, QM_STEADY_SETTLED);
  EXPECT_EQ(cam.last.held, QM_STEADY_HELD_TOO_SOON);
  // The held page is kept waiting, not dropped: it goes out without another turn once the wait has
  // passed.
  EXPECT_EQ(cam.show(page(2), 2000), 1);
  EXPECT_GE(cam.sends[1] - cam.sends[0], 3000);
}

// A frame of another size forgets everything, the page sent too: the same
// page is sent again once it has settled at the new size, and again at the
// old one.
TEST(SteadyDetector, AFrameOfAnotherSizeStartsOver) {
  Camera cam(defaults());
  cam.turn(1);
  EXPECT_EQ(cam.show(page(1), 1500), 1);
  EXPECT_EQ(cam.show(page(1), 1000), 0) << "the page sent, at rest";
  for (auto [w, h, gridW, gridH] : {std::tuple{480, 360, 60, 45}, std::tuple{kW, kH, 64, 48}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    const int64_t at = cam.t;
    cam.width = w;
    cam.height = h;
    cam.show(page(1), 1);
    EXPECT_EQ(cam.last.state, QM_STEADY_SETTLING);
    EXPECT_EQ(cam.last.held, QM_STEADY_HELD_NOT_SETTLED);
    EXPECT_EQ(cam.last.stillMs, 0);
    EXPECT_EQ(cam.last.lastSendMs, INT64_MIN);
    EXPECT_EQ(cam.last.pageDifference, -1);
    EXPECT_EQ(cam.last.gridWidth, gridW);
    EXPECT_EQ(cam.last.gridHeight, gridH);
    EXPECT_EQ(cam.show(page(1), 1500), 1);
    EXPECT_GE(cam.sends.back() - at, defaults().settleMs);
  }
}

// ---- The settle's watches: a creep, a hand that leaves, the first frames ----

// Frame by frame at 30 fps, each frame the shot of its index.
template <typename ShotOf>
void show_frames(Camera& cam, int frames, ShotOf shot_of) {
  for (int k = 0; k < frames; ++k) cam.show(shot_of(k), 1000 / 30);
}

// A leaf lands with its free edge lifted and sinks flat over 400 ms: the lamp
// lights its curve less and less, by at most 2.4 levels, a small part of
// that a frame. Each frame is still against the last, and the whole creep
// within the threshold against the anchor; only the change since the settle
// began shows it.
TEST(SteadySettle, ACreepingLeafIsSentOnceItLiesFlat) {
  for (int watch = 1; watch >= 0; --watch) {
    SCOPED_TRACE(watch ? "creep watch" : "without");
    SteadySettingsQM s = defaults();
    if (!watch) s.creepLevel = 0;
    Camera cam(s);
    cam.turn(1);
    constexpr int kCreepFrames = 12;
    show_frames(cam, kCreepFrames, [](int k) {
      Shot lifted = page(1);
      lifted.shadeX0 = 400;
      lifted.shade = 0.011 * (kCreepFrames - k) / kCreepFrames;
      return lifted;
    });
    const int64_t flat = cam.t;
    cam.show(page(1), 1500);
    ASSERT_FALSE(cam.sends.empty());
    if (watch) {
      EXPECT_EQ(cam.sends.size(), 1u);
      EXPECT_GE(cam.sends[0], flat);
      // Settled once the running average (a tenth of a second) has seen the
      // leaf flat, a frame or two later.
      EXPECT_LE(cam.sends[0] - flat, s.settleMs + 100 + 2 * 34);
    } else {
      EXPECT_LT(cam.sends[0], flat) << "sent while the leaf still sank";
    }
  }
}

// Under fresh sensor noise each frame (about 3 levels RMS): the creep
// watch's running average keeps the noise's share of it and finds no creep
// on a still page, which is sent within a settle and a frame of coming to
// rest (at 30 and 15 fps, as without the watch); a leaf sinking flat as
// above is still held until it lies flat.
TEST(SteadySettle, UnderNoiseAStillPageIsSentWithinASettleAndACreepingLeafOnceFlat) {
  const auto noisy = [](Shot s, int k) {
    s.noise = 5;
    s.noiseSeed = uint32_t(k + 1);
    return s;
  };
  for (int fps : {30, 15})
    for (int watch = 1; watch >= 0; --watch) {
      SCOPED_TRACE(testing::Message() << fps << " fps, " << (watch ? "creep watch" : "without"));
      SteadySettingsQM s = defaults();
      if (!watch) s.creepLevel = 0;
      Camera cam(s, fps);
      cam.turn(1);
      const int64_t still = cam.t;
      for (int k = 0; k < 3 * fps / 2; ++k) cam.show(noisy(page(1), k), 1000 / fps);
      ASSERT_EQ(cam.sends.size(), 1u);
      EXPECT_LE(cam.sends[0] - still, s.settleMs + 2 * (1000 / fps));
    }
  for (int watch = 1; watch >= 0; --watch) {
    SCOPED_TRACE(watch ? "creeping, creep watch" : "creeping, without");
    SteadySettingsQM s = defaults();
    if (!watch) s.creepLevel = 0;
    Camera cam(s);
    cam.turn(1);
    constexpr int kCreepFrames = 12;
    show_frames(cam, kCreepFrames, [&](int k) {
      Shot lifted = page(1);
      lifted.shadeX0 = 400;
      lifted.shade = 0.011 * (kCreepFrames - k) / kCreepFrames;
      return noisy(lifted, k);
    });
    const int64_t flat = cam.t;
    show_frames(cam, 45, [&](int k) { return noisy(page(1), kCreepFrames + k); });
    ASSERT_EQ(cam.sends.size(), 1u);
    if (watch)
      EXPECT_GE(cam.sends[0], flat);
    else
      EXPECT_LT(cam.sends[0], flat) << "sent while the leaf still sank";
  }
}

// Leaves whose lifted edge sinks at a steady pace, fast and slow, then lies
// flat. At the creep's pace the settle waits twice the time the creep took to
// pass the level: the leaf is not sent while it sinks (for 2 s at the
// slowest, where half a settle's wait would send it), and once flat it is
// sent no later than when each creep starts the settle afresh; when the
// creep last passed the level well before it stopped, within a settle.
TEST(SteadySettle, ALeafThatCreepsThenStopsIsSentOnceFlatAndNoLaterAtItsPace) {
  struct Case {
    int frames;    // the creep's length, 30 fps
    double shade;  // the lifted edge's light at the start
    bool sooner;   // sent sooner than a settle afresh would send it
  };
  const int settleMs = defaults().settleMs;
  for (const Case c : {Case{12, 0.011, true}, Case{24, 0.011, true}, Case{45, 0.014, true},
                       Case{45, 0.017, false}, Case{60, 0.02, false}}) {
    SCOPED_TRACE(testing::Message() << c.frames << " frames from " << c.shade);
    int64_t afterFlatMs[2] = {};  // at the pace, afresh
    for (int pace : {defaults().creepPace, 0}) {
      SteadySettingsQM s = defaults();
      s.creepPace = pace;
      Camera cam(s);
      cam.turn(1);
      show_frames(cam, c.frames, [&](int k) {
        Shot lifted = page(1);
        lifted.shadeX0 = 400;
        lifted.shade = c.shade * (c.frames - k) / c.frames;
        return lifted;
      });
      const int64_t flat = cam.t;
      cam.show(page(1), 1500);
      ASSERT_EQ(cam.sends.size(), 1u) << "pace " << pace;
      EXPECT_GE(cam.sends[0], flat) << "pace " << pace << ": sent while the leaf still sank";
      afterFlatMs[pace ? 0 : 1] = cam.sends[0] - flat;
    }
    EXPECT_LE(afterFlatMs[0], settleMs + 100 + 2 * 34);
    if (c.sooner) {
      EXPECT_LT(afterFlatMs[0], settleMs);
      EXPECT_LT(afterFlatMs[0], afterFlatMs[1]);
    } else {
      EXPECT_EQ(afterFlatMs[0], afterFlatMs[1]);
    }
  }
}

// A lens hunting for focus after a turn: the new page blurs and sharpens
// again, twice, over 900 ms, each frame's blur forgiven as a shift of part of
// a cell. The page is sent once, sharp.
TEST(SteadySettle, APageWhoseFirstFramesBlurIsSentOnceSharp) {
  for (int watch = 1; watch >= 0; --watch) {
    SCOPED_TRACE(watch ? "creep watch" : "without");
    SteadySettingsQM s = defaults();
    if (!watch) s.creepLevel = 0;
    Camera cam(s);
    cam.turn(1);
    show_frames(cam, 27, [](int k) {
      Shot hunting = page(1);
      hunting.blur = 2.5 * std::fabs(std::sin(M_PI * k / 18.0));
      return hunting;
    });
    const int64_t sharp = cam.t;
    cam.show(page(1), 1500);
    ASSERT_FALSE(cam.sends.empty());
    if (watch) {
      EXPECT_EQ(cam.sends.size(), 1u);
      EXPECT_GE(cam.sends[0], sharp);
    } else {
      EXPECT_LT(cam.sends[0], sharp) << "sent out of focus";
    }
  }
}

// The focus re-locking during a rest: the page blurs for a quarter of a
// second, strongly enough to move the scene; once sharp again it is the page
// sent.
TEST(SteadySettle, AFocusPulseInARestIsNotSentAgain) {
  Camera cam(defaults());
  cam.turn(1);
  ASSERT_EQ(cam.show(page(1), 1500), 1);
  bool moved = false;
  show_frames(cam, 8, [&](int k) {
    moved |= cam.last.state == QM_STEADY_MOVING;
    Shot pulse = page(1);
    pulse.blur = 5 * std::sin(M_PI * (k + 1) / 9.0);
    return pulse;
  });
  EXPECT_EQ(cam.show(page(1), 1500), 0);
  EXPECT_TRUE(moved) << "the pulse should move the scene, to be decided on again";
  EXPECT_EQ(cam.last.state, QM_STEADY_REST);
  EXPECT_EQ(cam.last.held, QM_STEADY_HELD_SAME_PAGE);
}

// Fingertips on the new page's corner, fewer cells than a move takes but
// more than a hand: held. When they leave, under a white-balance step or
// not, the page is sent: their leaving is no move, so only the hand watch
// sees it.
TEST(SteadySettle, FingertipsHoldTheSendAndTheirLeavingSendsThePage) {
  for (const int warm : {0, 12}) {
    for (int watch = 1; watch >= 0; --watch) {
      SCOPED_TRACE(testing::Message() << (watch ? "hand watch" : "without") << ", warm " << warm);
      SteadySettingsQM s = defaults();
      s.handWatch = watch;
      Camera cam(s);
      cam.turn(1);
      ASSERT_EQ(cam.show(page(1), 1500), 1);
      cam.turn(2);
      Shot held = page(2);
      held.handX0 = 480;
      held.handX1 = 560;
      held.handY0 = 320;
      held.handY1 = 400;
      EXPECT_EQ(cam.show(held, 1500), 0);
      EXPECT_EQ(cam.last.held, QM_STEADY_HELD_HAND);
      held.warm = warm;
      EXPECT_EQ(cam.show(held, 500), 0);
      Shot left = page(2);
      left.warm = warm;
      EXPECT_EQ(cam.show(left, 1500), watch ? 1 : 0);
    }
  }
}

// The camera opens on a spread under a shaking hand (up to 2.2 pixels off
// its place): the page is sent a few frames past settleMs, the noise and the
// tremor learned from the first frames.
TEST(SteadySettle, TheFirstSpreadUnderAShakingHandIsSentSoon) {
  for (int quick = 1; quick >= 0; --quick) {
    SCOPED_TRACE(quick ? "learned from the first frames" : "from the prior");
    SteadySettingsQM s = defaults();
    s.quickLearn = quick;
    s.guard = 0;
    Camera cam(s);
    const int64_t start = cam.t;
    static const double kX[] = {0, 1.7, 0.5, -1.5, -2.2, -0.7, 1.2, 2.2};
    static const double kY[] = {0, -1.0, -2.0, -0.7, 1.0, 1.7, 0.7, -0.5};
    show_frames(cam, 90, [](int k) {
      Shot shaken = page(1);
      shaken.dx = kX[k % 8];
      shaken.dy = kY[(k * 3) % 8];
      return shaken;
    });
    // Settled within a few frames past settleMs; learned from the prior, the
    // shake keeps moving the scene for longer.
    const int64_t soon = s.settleMs + 150;
    if (quick) {
      ASSERT_FALSE(cam.sends.empty());
      EXPECT_LE(cam.sends[0] - start, soon);
    } else {
      EXPECT_TRUE(cam.sends.empty() || cam.sends[0] - start > soon);
    }
  }
}

// The same scenes through every pixel format and plane layout: the frames
// are sent when packed NV21's are (BGR and RGB read their grey, not the
// luma, and agree all the same), the planes' sends are NV21's bytes, and a
// grey frame, which shows no hand, sends as NV21 does with the hand off.
std::vector<int64_t> sends_of(const SteadySettingsQM& s, const qm_test::FrameFormat& format,
                              std::vector<uint8_t>* lastSent = nullptr) {
  Camera cam(s, 30, format);
  cam.turn(1);
  cam.show(page(1), 1500);
  cam.turn(2);
  Shot resting = page(2);
  resting.handX0 = 400;
  resting.handX1 = 640;
  resting.handY0 = 200;
  resting.handY1 = 400;
  cam.show(resting, 1500);
  cam.show(page(2), 1500);
  Shot bumped = page(2);
  bumped.dx = 12;
  bumped.dy = -8;
  bumped.gain = 1.2;
  cam.show(bumped, 1500);
  cam.turn(3);
  Shot banded = page(3);
  banded.flicker = 0.06;
  cam.show(banded, 1500);
  if (lastSent) *lastSent = cam.sentBytes;
  return cam.sends;
}

class EveryFormat : public ::testing::TestWithParam<qm_test::FrameFormat> {};

// Packed NV21's sends and the bytes of its last, with the hand on and off:
// each replayed once for all formats.
struct Sends {
  std::vector<int64_t> times;
  std::vector<uint8_t> lastBytes;
};
const Sends& nv21_sends(bool hand) {
  auto replay = [](int handOn) {
    SteadySettingsQM s = defaults();
    s.hand = handOn;
    Sends r;
    r.times = sends_of(s, qm_test::kFrameFormats[0], &r.lastBytes);
    return r;
  };
  static const Sends kWithHand = replay(1), kWithoutHand = replay(0);
  return hand ? kWithHand : kWithoutHand;
}

TEST_P(EveryFormat, SendsAsPackedNv21Does) {
  const qm_test::FrameFormat& format = GetParam();
  const Sends& expected = nv21_sends(format.colour);
  // Pages 1, 2 and 3; with the hand off (a grey frame shows none), page 2
  // goes with the hand on it, and again once the hand has gone: the print
  // it covered is seen then.
  ASSERT_EQ(expected.times.size(), format.colour ? 3u : 4u);
  std::vector<uint8_t> bytes;
  EXPECT_EQ(sends_of(defaults(), format, &bytes), expected.times);
  if (format.code == QM_FRAME_YUV_420_888 || format.code == QM_CV_YUV2GRAY_420) {
    EXPECT_EQ(bytes, expected.lastBytes);
  }
}

INSTANTIATE_TEST_SUITE_P(Steady, EveryFormat, ::testing::ValuesIn(qm_test::kFrameFormats),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SteadyDetector, AnEarlierTimeStartsOver) {
  Camera cam(defaults());
  cam.turn(1);
  EXPECT_EQ(cam.show(page(1), 1000), 1);
  cam.t -= 5000;  // the clock went back: the last page is forgotten
  EXPECT_EQ(cam.show(page(1), 1000), 1);
  steadyDetectorReset(cam.d);
  SteadyResultQM r = result_record();
  ASSERT_EQ(steadyDetectorResult(cam.d, &r), 0);
  EXPECT_EQ(r.state, 0);
  EXPECT_EQ(r.lastSendMs, INT64_MIN);
}

}  // namespace
