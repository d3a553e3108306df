/* steady_detect_c.h first and alone, in C99: it must compile on its own and
 * bring the camera-frame record with it (camera_frame_c.h), and not the
 * exact detector's header, which its callers need not take in. */
#include "steady_detect_c.h"

#ifdef MOTION_DETECT_C_H_
#error "steady_detect_c.h takes in motion_detect_c.h"
#endif

/* The record the steady detector's calls take, as this file sees it. */
size_t steady_header_frame_size(void) { return sizeof(CameraFrameQM); }
