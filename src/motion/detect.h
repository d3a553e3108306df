// One detection step that tells whether it ran: the core's side of the frame
// road.
#ifndef QM_MOTION_DETECT_H_
#define QM_MOTION_DETECT_H_

#include "motion_detect_c.h"

namespace qm {

// Rows the crop cuts off the top of a working image height rows high: a rate
// below 0 cuts nothing, above 100 everything.
int crop_rows(int height, int cropRate);

// detectMotion that tells whether it ran. It obtains every image it needs
// before it changes anything, so on false the record and frame are untouched.
bool detect_motion(MotionDetection* md, IplImageQM* frame, QM_IMAGE_TYPE imageType);

// The same on a working image that holds only the rows the crop keeps (the
// frame road samples no others): nothing more is cut.
bool detect_cropped(MotionDetection* md, IplImageQM* frame, QM_IMAGE_TYPE imageType);

}  // namespace qm

#endif  // QM_MOTION_DETECT_H_
