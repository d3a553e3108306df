// Synthesis of the harder clip: each frame is a shot (where the leaf's edge
// and the hand are, which pages, how bright), painted with sensor noise.
#include "input/hard_clip.h"

#include <iterator>

#include "input/clip_paint.h"

namespace qm_tools {
namespace {

using paint::Yuv;

constexpr int kFlat = 1000;  // a leaf edge off the frame: the old page lies flat

struct Shot {
  uint32_t old_page = 1, new_page = 1;
  int edge = kFlat;
  int hand_tip = paint::kNoHand, hand_dy = 0;
  int gain = 1000;  // luma scale, in thousandths
};

bool during(const HardMovement& m, int f) { return f >= m.first && f <= m.last; }

// The first turn: the hand reaches in, takes the leaf and turns it in three
// sweeps, holding it nearly still twice in between; then, the leaf down, it
// moves to rest on the new page.
void first_turn(int i, Shot* s) {
  static const int kTips[] = {90, 180, 270};
  static const int kEdges[] = {245, 215, 213, 214, 180, 145, 143, 144, 110, 75, 73, 74, 40, 0};
  static_assert(3 + std::size(kEdges) + 2 == kHardFirstTurn.last - kHardFirstTurn.first + 1);
  s->new_page = 2;
  if (i < 3) {
    s->hand_tip = kTips[i];
  } else if (i < 3 + int(std::size(kEdges))) {
    s->edge = kEdges[i - 3];
    s->hand_tip = s->edge + 30;
  } else {
    s->edge = -kFlat;
    s->hand_tip = i == 3 + int(std::size(kEdges)) ? 60 : 128;
  }
}

// Between the turns the hand rests on page 2, its fingers never quite still
// (from the first still frame on).
void hand_resting(int i, Shot* s) {
  static const int kTip[] = {0, 3, -1, 2, -3, 1, -2, 3, 0, -3, 2, -1};
  static const int kDy[] = {0, 1, -1, 0, 2, -1, 1, -2, 0, 1, -1, 2};
  s->old_page = s->new_page = 2;
  s->hand_tip = 130 + (i == 0 ? 0 : kTip[(i + 5) % 12]);
  s->hand_dy = i == 0 ? 0 : kDy[(i + 5) % 12];
}

// The hand turns page 2 in one quick sweep and leaves.
void second_turn(int i, Shot* s) {
  static const int kTips[] = {200, 280, 270, 206, 142, 78, 20, 10, paint::kNoHand};
  static const int kEdges[] = {kFlat, kFlat, 240, 176, 112, 48, -16, -kFlat, -kFlat};
  static_assert(std::size(kTips) == kHardSecondTurn.last - kHardSecondTurn.first + 1);
  s->old_page = 2;
  s->new_page = 3;
  s->hand_tip = kTips[i];
  s->edge = kEdges[i];
}

Shot shot(int f) {
  Shot s;
  if (during(kHardFirstTurn, f)) first_turn(f - kHardFirstTurn.first, &s);
  if (f > kHardFirstTurn.last && f < kHardSecondTurn.first)
    hand_resting(f - kHardFirstTurn.last - 1, &s);
  if (during(kHardSecondTurn, f)) second_turn(f - kHardSecondTurn.first, &s);
  if (f > kHardSecondTurn.last) s.old_page = s.new_page = 3;
  // Page 3 darkens over eight frames, half-way through its rest, and stays so.
  const int dark = kHardSecondTurn.last + 16;
  if (f >= dark) s.gain = 1000 - 45 * (f < dark + 7 ? f - dark + 1 : 8);
  // The last leaf falls back slowly by itself, 11 pixels a frame, and has
  // left the page by the frame after its fall.
  if (f >= kHardFall.first) {
    s.new_page = 4;
    s.edge = during(kHardFall, f) ? 272 - 11 * (f - kHardFall.first) : -kFlat;
  }
  return s;
}

Yuv scene(int x, int y, const Shot& s) {
  Yuv c;
  if (paint::is_hand(x, y, s.hand_tip, s.hand_dy))
    c = paint::hand_colour(y);
  else if (!paint::on_page(x, y))
    c = paint::desk_colour(x, y);
  else
    c = paint::turning_page(x, y, s.edge, s.old_page, s.new_page);
  c.y = c.y * s.gain / 1000;
  return c;
}

// Three uniform steps of -9 to 9 summed: most pixels move a few levels a
// frame, a few move far enough to count as changed.
int noise(int x, int y, int f) {
  const uint32_t h = paint::hash(uint32_t(x), uint32_t(y), uint32_t(f) + 7919u);
  return int((h & 0xFF) % 19) + int((h >> 8 & 0xFF) % 19) + int((h >> 16 & 0xFF) % 19) - 27;
}

}  // namespace

std::vector<uint8_t> hard_clip_y4m() {
  std::vector<uint8_t> out;
  paint::append_y4m_header(&out, kHardWidth, kHardHeight, kHardFps);
  for (int f = 0; f < kHardFrames; ++f) {
    const Shot s = shot(f);
    paint::append_y4m_frame(
        &out, kHardWidth, kHardHeight, [&s](int x, int y) { return scene(x, y, s); },
        [f](int x, int y) { return noise(x, y, f); });
  }
  return out;
}

}  // namespace qm_tools
