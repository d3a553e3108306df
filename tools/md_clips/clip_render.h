// A clip's frames, one after another: the scene at each delivered frame's
// exposure (sampled several times within it where something moves fast, so
// that motion blurs along its path), through the lens (a small blur), the
// exposure, flicker and vignetting, into full-range YUV 4:2:0 with sensor
// noise.
#ifndef QM_TOOLS_CLIPS_CLIP_RENDER_H_
#define QM_TOOLS_CLIPS_CLIP_RENDER_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "clip_plan.h"
#include "clip_table.h"
#include "page_images.h"

namespace qm_clips {

struct ClipResult {
  ClipPlan plan;
  std::vector<FrameTime> frames;  // as delivered, one per Y4M frame
  std::vector<PageRange> pages;   // the truth, one per turn
  std::vector<int> page_images;   // per page, the source image on its left (the right one follows)
};

// Gets the Y4M stream in pieces (its header, then each frame); false stops
// the clip.
using ByteSink = std::function<bool(const uint8_t* data, size_t size)>;

// Renders setup's clip over the source pages (0-255 grey, any size; used in
// turn from setup.first_page, round again when they run out). False with a
// message when the sink refuses bytes or the script cannot be scored.
bool render_clip(const ClipSetup& setup, const std::vector<Grey>& sources, const ByteSink& sink,
                 ClipResult* result, std::string* error);

}  // namespace qm_clips

#endif  // QM_TOOLS_CLIPS_CLIP_RENDER_H_
