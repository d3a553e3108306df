// What a sent frame looks like: its shape in its own pixel format, and its
// conversion to RGB (or grey) for viewing.
#ifndef QM_TOOLS_REPORT_VIEW_H_
#define QM_TOOLS_REPORT_VIEW_H_

#include <cstdint>
#include <string>
#include <vector>

#include "input/frame_source.h"

namespace qm_tools {

// The frame the detector hands back for a w x h input: full size in
// text-reading mode, otherwise halved in place.
struct SentShape {
  int width = 0;  // pixels, as viewed
  int height = 0;
  int64_t bytes = 0;       // bytes the halving (or the full frame) occupies
  bool luma_only = false;  // not a whole frame of its format: shown as grey
};

// A 4:2:0 frame is a true NV21 frame when halved only if w and h are
// multiples of 4 (full size: even), packed 4:2:2 when halved only if w is a
// multiple of 4 and h even (full size: w even). Otherwise the shape is that
// of the luma samples the halving kept, viewed as grey.
SentShape sent_shape(PixelFormat format, int width, int height, bool halved);

struct ViewImage {
  int width = 0;
  int height = 0;
  int channels = 0;  // 1 grey, 3 RGB
  std::vector<uint8_t> pixels;
};

// Converts the sent frame, at the start of the size bytes of data, for
// viewing. YUV is read as full-range BT.601, as Android cameras deliver it.
ViewImage view_sent_frame(PixelFormat format, const uint8_t* data, int64_t size, int src_width,
                          int src_height, bool halved);

}  // namespace qm_tools

#endif  // QM_TOOLS_REPORT_VIEW_H_
