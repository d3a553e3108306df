// The road of one frame up to the send decision, shared by the packed and
// the camera-frame entry points: compare gate, working image, detection,
// send gate. Each entry point then writes the frame to send its own way.
#ifndef QM_MOTION_ROAD_H_
#define QM_MOTION_ROAD_H_

#include <cstdint>

#include "motion/thresholds.h"
#include "motion_detect_c.h"

namespace qm {

// The rows the working image is sampled from: row y of the frame's luma
// (or colour) starts at data + y * rowStride, and a pixel takes pixelBytes
// bytes of it (1 for grey and the 4:2:0 luma plane, 2 for packed 4:2:2, the
// stated channels for BGR/RGB). The frame must hold every row whole.
struct FrameRows {
  const unsigned char* data;
  int64_t rowStride;
  int width, height;
  int pixelBytes;
  QM_IMAGE_TYPE code;
};

enum class RoadEnd {
  kDropped,   // too soon, or no working image at this size: nothing changed
  kCompared,  // compared, nothing to send
  kSent,      // compared, and the send is recorded: write the frame to send
  kNoMemory,  // no memory for an image: nothing changed
};

RoadEnd frame_road(MotionDetection* md, const FrameRows& frame, int64_t nowTime,
                   const Thresholds& thr);

}  // namespace qm

#endif  // QM_MOTION_ROAD_H_
