// The static values of the process-wide detector: a record that works before
// any initialisation (two still frames after a movement, a 1000 ms send wait,
// every frame at or after 0 ms accepted). The Java bridge's global_md starts
// from them, and the replay tool uses them as its defaults.
#ifndef QM_MOTION_DEFAULTS_H_
#define QM_MOTION_DEFAULTS_H_

#include "motion_detect_c.h"

/* In field order: dstHeight, min_thr, max_thr, minThrWaitTime, fps,
 * number_of_changes, state, sever_wait_state, send_state, cropRate,
 * serverWaitTime, lastSend, lossFrame, lossFrameThr, compareTimer, lastTimer,
 * lastMdTimer, frame1. */
#define QM_MOTION_STATIC_DEFAULTS \
  { 50, 26, 134, 100, 10, 0, 0, 0, 3, 33, 1000, 0, 0, 0, 0, 0, 0, NULL }

#endif  // QM_MOTION_DEFAULTS_H_
