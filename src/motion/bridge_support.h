// What the Java bridge shares with the library beyond the public headers,
// and nothing else: the camera-frame road with the buffer for the frame to
// send asked for only on a send, so that the bridge writes it straight into
// the array it returns (getMotionResultFrame is this road with the caller's
// buffer).
#ifndef QM_MOTION_BRIDGE_SUPPORT_H_
#define QM_MOTION_BRIDGE_SUPPORT_H_

#include <cstdint>

#include "motion/thresholds.h"
#include "motion_detect_c.h"

namespace qm {

// obtain(context, bytes) gives a buffer for the bytes of the frame to send
// (0 for a frame that halves to nothing), or NULL when none can be had.
struct SendBuffer {
  unsigned char* (*obtain)(void* context, int bytes);
  void* context;
};

// For a frame that getFrameOutSize accepts: runs the road and, on a send,
// writes the frame to send into the buffer obtained (once, with
// getFrameOutSize(frame, ocrFlag) bytes). Returns those bytes on a send (0
// when no buffer could be had; the send stays recorded), 0 with nothing to
// send, or QM_FRAME_E_NO_MEMORY (nothing changed).
int camera_road(MotionDetection* md, const CameraFrameQM& frame, int64_t nowTime,
                const Thresholds& thr, int ocrFlag, const SendBuffer& out);

}  // namespace qm

#endif  // QM_MOTION_BRIDGE_SUPPORT_H_
