// The road of one frame up to the send decision, shared by the packed and
// the camera-frame entry points: compare gate, working image, detection,
// send gate. Each entry point then writes the frame to send its own way.
#ifndef QM_MOTION_ROAD_H_
#define QM_MOTION_ROAD_H_

#include <cstdint>

#include "frame/luma_rows.h"
#include "motion/thresholds.h"
#include "motion_detect_c.h"

namespace qm {

enum class RoadEnd {
  kDropped,   // too soon, or no working image at this size: nothing changed
  kCompared,  // compared, nothing to send
  kSent,      // compared, and the send is recorded: write the frame to send
  kNoMemory,  // no memory for an image: nothing changed
};

// The road on the frame's luma rows (frame/luma_rows.h): the Y plane or a
// packed frame's rows, which the frame must hold whole.
RoadEnd frame_road(MotionDetection* md, const LumaRows& frame, int64_t nowTime,
                   const Thresholds& thr);

}  // namespace qm

#endif  // QM_MOTION_ROAD_H_
