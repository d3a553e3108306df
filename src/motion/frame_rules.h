// What the frame entry points accept: the bytes a frame of each code holds
// and reads, packed or described plane by plane, and what a send of it writes.
#ifndef QM_MOTION_FRAME_RULES_H_
#define QM_MOTION_FRAME_RULES_H_

#include <cstdint>

#include "motion_detect_c.h"

namespace qm {

// A packed frame of host_frame_bytes that the road can work on: sizes at
// least 1, the length fits 32 bits and covers all that the road reads (so
// BGR/RGB need 3 channels, packed 4:2:2 two).
bool frame_is_readable(int width, int height, int channels, int code);

// 0 when the camera frame can be read as it describes itself, else the
// QM_FRAME_E_ code that refuses it.
int check_camera_frame(const CameraFrameQM* frame);

// Bytes a send of a frame that check_camera_frame accepts writes: the frame
// packed, whole when ocrFlag is set, else halved.
int camera_out_bytes(const CameraFrameQM& frame, int ocrFlag);

}  // namespace qm

#endif  // QM_MOTION_FRAME_RULES_H_
