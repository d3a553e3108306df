// What the frame calls of both detectors accept: the bytes a frame of each
// format holds and reads, packed or described plane by plane, and what a
// send of it writes.
#ifndef QM_FRAME_RULES_H_
#define QM_FRAME_RULES_H_

#include "camera_frame_c.h"
#include "frame/format.h"

namespace qm {

// A packed frame of host_frame_bytes in format f (nullptr: a code without a
// layout) that the road can work on: sizes at least 1, the length fits 32
// bits and covers all that the road reads (so BGR/RGB need 3 channels, packed
// 4:2:2 two).
bool frame_is_readable(int width, int height, int channels, const PixelFormat* f);

// 0 when the camera frame can be read as it describes itself, else the
// QM_FRAME_E_ code that refuses it.
int check_camera_frame(const CameraFrameQM* frame);

// Bytes a send of a frame that check_camera_frame accepts writes: the frame
// packed, whole when whole is set, else halved.
int frame_out_bytes(const CameraFrameQM& frame, int whole);

// The same for any frame: the bytes, or the QM_FRAME_E_ code that refuses it.
int frame_out_size(const CameraFrameQM* frame, int whole);

}  // namespace qm

#endif  // QM_FRAME_RULES_H_
