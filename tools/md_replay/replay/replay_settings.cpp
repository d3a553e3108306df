/*
 * Turns the flags into the settings a replay starts from, filling the fields of both detectors
 * whichever is chosen.
 */
#include "replay/replay_settings.h"

namespace qm_tools {

ReplaySettings replay_settings(const DetectorFlags& o) {
  ReplaySettings s;
  s.initial = QM_MOTION_STATIC_DEFAULTS;
  if (o.initialise) {
    initMotionDetection(&s.initial, o.min_thr, o.max_thr, o.min_thr_wait, o.dst_height, o.crop_rate,
                        o.send_wait, o.compare_interval, o.start_time);
  }
  s.explicit_thresholds = o.explicit_thresholds;
  s.min_thr = o.thresholds_min;
  s.max_thr = o.thresholds_max;
  s.ocr_flag = o.ocr;
  s.finger_flag = o.finger;
  s.steady = o.steady;
  s.steady_settings = o.steady_settings;
  // Set after the copy, so the ocr flag decides sendWhole whatever the copied settings held.
  s.steady_settings.sendWhole = o.ocr;
  return s;
}

}  // namespace qm_tools
