// The detector as md-replay's flags set it up: which detector, the exact
// detector's initialisation, thresholds and modes, the steady detector's
// settings. The replay, the sweep and the lines that describe a run read
// this record; the command line (cli/options.h) fills it.
#ifndef QM_TOOLS_REPLAY_DETECTOR_FLAGS_H_
#define QM_TOOLS_REPLAY_DETECTOR_FLAGS_H_

#include <cstdint>

#include "steady_detect_c.h"

namespace qm_tools {

// Large enough for any working image, small enough that the detector's
// scaling of thresholds by the crop share stays within 32 bits.
constexpr int64_t kMaxThreshold = 20000000;

struct DetectorFlags {
  // Initialisation; any of these flags makes the replay initialise the
  // record, with the others at the static values.
  bool initialise = false;
  int min_thr = 0, max_thr = 0, min_thr_wait = 0, dst_height = 0, crop_rate = 0;
  int send_wait = 0, compare_interval = 0;
  int64_t start_time = 0;
  // --min-thr and --max-thr given: an app passes those as they are.
  bool min_thr_given = false, max_thr_given = false;

  bool explicit_thresholds = false;
  int thresholds_min = 0, thresholds_max = 0;
  int ocr = 0, finger = 0;

  // The steady detector (--steady) in place of the exact one: its settings,
  // the shipped values with its flags applied (--ocr sets sendWhole too).
  bool steady = false;
  SteadySettingsQM steady_settings{};
};

}  // namespace qm_tools

#endif  // QM_TOOLS_REPLAY_DETECTOR_FLAGS_H_
