// The camera-frame road with the buffer for the frame to send asked for only
// on a send, so that the Java bridge can write it straight into the array it
// returns. getMotionResultFrame is this road with the caller's buffer.
#ifndef QM_MOTION_CAMERA_ROAD_H_
#define QM_MOTION_CAMERA_ROAD_H_

#include "motion_detect_c.h"
#include "road.h"

namespace qm {

// obtain(context, bytes) gives a buffer for the bytes of the frame to send
// (0 for a frame that halves to nothing), or NULL when none can be had.
struct SendBuffer {
  unsigned char* (*obtain)(void* context, int bytes);
  void* context;
};

// For a frame that check_camera_frame accepts: runs the road and, on a send,
// writes the frame to send into the buffer obtained (once, with
// camera_out_bytes(frame, ocrFlag) bytes). Returns those bytes on a send (0
// when no buffer could be had; the send stays recorded), 0 with nothing to
// send, or QM_FRAME_E_NO_MEMORY (nothing changed).
int camera_road(MotionDetection* md, const CameraFrameQM& frame, int64_t nowTime,
                const Thresholds& thr, int ocrFlag, const SendBuffer& out);

}  // namespace qm

#endif  // QM_MOTION_CAMERA_ROAD_H_
