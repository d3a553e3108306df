// The harder bundled clip: the sample clip's desk and camera (320x240,
// 10 fps) for 18 seconds, with what makes real recordings hard to tune for.
// A hand turns the first page slowly, in three sweeps with pauses in which
// the half-turned leaf barely moves; the hand then rests on the new page and
// fidgets; it turns that page quickly and leaves; the exposure drifts darker
// over most of a second while the third page lies still; the last leaf
// falls back slowly by itself. The sensor noise is stronger than the sample
// clip's: some pixels pass the detector's per-pixel threshold on every
// frame. No single pair of thresholds catches every page without a send
// outside them.
#ifndef QM_TOOLS_INPUT_HARD_CLIP_H_
#define QM_TOOLS_INPUT_HARD_CLIP_H_

#include <cstdint>
#include <vector>

#include "input/clip_page.h"

namespace qm_tools {

constexpr int kHardWidth = 320;
constexpr int kHardHeight = 240;
constexpr int kHardFps = 10;
constexpr int kHardFrames = 180;

// The script's movements, first to last moving frame: the hand turning the
// first page in steps, the hand turning the second page and leaving, the
// last leaf falling back.
struct HardMovement {
  int first, last;
};
constexpr HardMovement kHardFirstTurn{10, 28};
constexpr HardMovement kHardSecondTurn{60, 68};
constexpr HardMovement kHardFall{110, 137};

// The pages at rest: each from the frame after a movement to the frame
// before the next one (or the clip's end).
constexpr ClipPage kHardPages[] = {
    {kHardFirstTurn.last + 1, kHardSecondTurn.first - 1, "page 2, a hand resting on it"},
    {kHardSecondTurn.last + 1, kHardFall.first - 1, "page 3, the exposure drifting darker"},
    {kHardFall.last + 1, kHardFrames - 1, "page 4, after a slow fall of the leaf"},
};

std::vector<uint8_t> hard_clip_y4m();

}  // namespace qm_tools

#endif  // QM_TOOLS_INPUT_HARD_CLIP_H_
