// Synthesis of the sample clip. Each pixel's colour is a pure function of
// its position and the frame number, drawn in full-range YUV.
#include "input/sample_clip.h"

#include "input/clip_paint.h"

namespace qm_tools {
namespace {

using paint::Yuv;

// Tip of the hand's fingers, frames 10 to 18; no hand otherwise.
int hand_tip(int frame) {
  static const int kTips[] = {50, 100, 150, 190, 215, 180, 130, 80, 30};
  return frame >= 10 && frame <= 18 ? kTips[frame - 10] : paint::kNoHand;
}

// The page turn, frames 40 to 48: the turning leaf's edge moves right to
// left; the old page lies left of it, the new page right of its 60 px leaf.
Yuv scene(int x, int y, int frame) {
  if (paint::is_hand(x, y, hand_tip(frame))) return paint::hand_colour(y);
  if (!paint::on_page(x, y)) return paint::desk_colour(x, y);
  if (frame < 40) return paint::page_colour(x, y, 1);
  if (frame < 49) return paint::turning_page(x, y, 272 - 32 * (frame - 39), 1, 2);
  return paint::page_colour(x, y, 2);
}

}  // namespace

std::vector<uint8_t> sample_clip_y4m() {
  std::vector<uint8_t> out;
  paint::append_y4m_header(&out, kSampleWidth, kSampleHeight, kSampleFps);
  for (int frame = 0; frame < kSampleFrames; ++frame) {
    // A little sensor noise on the luma, far below the detector's threshold.
    paint::append_y4m_frame(
        &out, kSampleWidth, kSampleHeight, [frame](int x, int y) { return scene(x, y, frame); },
        [frame](int x, int y) {
          return int(paint::hash(uint32_t(x), uint32_t(y), uint32_t(frame)) % 11) - 5;
        });
  }
  return out;
}

}  // namespace qm_tools
