// The frame to send of a camera frame, packed into a separate buffer: shared
// by the camera-frame entry points and the steady detector.
#ifndef QM_MOTION_FRAME_OUT_H_
#define QM_MOTION_FRAME_OUT_H_

#include "motion_detect_c.h"

namespace qm {

// Writes the frame packed (NV21 for YUV_420_888), whole when ocrFlag is set,
// else halved: camera_out_bytes(frame, ocrFlag) bytes. The frame must be one
// that check_camera_frame accepts; out must not overlap its planes.
void write_frame_to_send(const CameraFrameQM& frame, int ocrFlag, unsigned char* out);

}  // namespace qm

#endif  // QM_MOTION_FRAME_OUT_H_
