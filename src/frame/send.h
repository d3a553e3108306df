// The frame to send of a camera frame, packed into a separate buffer: written
// alike for both detectors' sends.
#ifndef QM_FRAME_SEND_H_
#define QM_FRAME_SEND_H_

#include "camera_frame_c.h"

namespace qm {

// Writes the frame packed (NV21 for YUV_420_888), whole when whole is set,
// else halved: frame_out_bytes(frame, whole) bytes. The frame must be one
// that check_camera_frame accepts; out must not overlap its planes.
void write_frame_to_send(const CameraFrameQM& frame, int whole, unsigned char* out);

}  // namespace qm

#endif  // QM_FRAME_SEND_H_
