// The bundled sample clip: a textured page on a desk, seen by a camera at
// 320x240 and 10 fps for 8 seconds. A hand sweeps in over the page and back
// out, the page rests, the page turns, the new page rests. Synthesised
// frame by frame from this script, so every build holds the same bytes.
#ifndef QM_TOOLS_INPUT_SAMPLE_CLIP_H_
#define QM_TOOLS_INPUT_SAMPLE_CLIP_H_

#include <cstdint>
#include <vector>

#include "input/clip_page.h"

namespace qm_tools {

constexpr int kSampleWidth = 320;
constexpr int kSampleHeight = 240;
constexpr int kSampleFps = 10;
constexpr int kSampleFrames = 80;

// One movement of the script: every frame from first to last differs
// clearly from the frame before it (last is the first frame of the new still
// scene); every frame outside a movement equals the one before it but for
// sensor noise far below the detector's per-pixel threshold.
struct SampleMovement {
  int first;
  int last;
  const char* what;
};

constexpr SampleMovement kSampleMovements[] = {
    {10, 19, "a hand sweeps in over the page and back out"},
    {40, 49, "the page turns"},
};

// The pages it shows at rest after a movement, each from the movement's last
// frame (the first of the still scene) to the frame before the next one.
constexpr ClipPage kSamplePages[] = {
    {kSampleMovements[0].last, kSampleMovements[1].first - 1, "page 1, the hand gone"},
    {kSampleMovements[1].last, kSampleFrames - 1, "page 2, after the turn"},
};

// The whole clip as a Y4M stream (C420jpeg: full-range 4:2:0 planes).
std::vector<uint8_t> sample_clip_y4m();

}  // namespace qm_tools

#endif  // QM_TOOLS_INPUT_SAMPLE_CLIP_H_
