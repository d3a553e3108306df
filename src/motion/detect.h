// One detection step that tells whether it ran: the core's side of the frame
// road.
#ifndef QM_MOTION_DETECT_H_
#define QM_MOTION_DETECT_H_

#include "motion_detect_c.h"

namespace qm {

// detectMotion that tells whether it ran. It obtains every image it needs
// before it changes anything, so on false the record and frame are untouched.
bool detect_motion(MotionDetection* md, IplImageQM* frame, QM_IMAGE_TYPE imageType);

}  // namespace qm

#endif  // QM_MOTION_DETECT_H_
