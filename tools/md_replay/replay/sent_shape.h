// What a sent frame looks like: its shape in its own pixel format, as the
// send line, the log and the report's pictures give it.
#ifndef QM_TOOLS_REPLAY_SENT_SHAPE_H_
#define QM_TOOLS_REPLAY_SENT_SHAPE_H_

#include <cstdint>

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

}  // namespace qm_tools

#endif  // QM_TOOLS_REPLAY_SENT_SHAPE_H_
