// The exact detector's settings as md-replay names them: one table, that
// the flags (--send-wait 500), --sweep (send-wait=0:3000:500) and the
// flags that replay a swept setting alone all read, as steady_fields.h is
// for the steady detector. Any of these flags initialises the record
// (initMotionDetection), the others at the static values.
#ifndef QM_TOOLS_REPLAY_EXACT_FIELDS_H_
#define QM_TOOLS_REPLAY_EXACT_FIELDS_H_

#include <cstddef>
#include <cstdint>

#include "replay/detector_flags.h"

namespace qm_tools {

struct ExactField {
  const char* flag;           // "--send-wait"; --sweep names it without the dashes
  int DetectorFlags::*field;  // what the flag sets
  int64_t lo, hi;             // the values it takes
  const char* expects;        // "milliseconds, 0 or more", for a refused flag
  // What --sweep sets, nullptr where it is not swept: the flag's own field,
  // or for the thresholds the explicit ones (as --thresholds MIN,MAX), which
  // every accepted frame is compared with; and the values it takes, for a
  // refused range.
  int DetectorFlags::*swept;
  const char* expects_swept;
};

// The thresholds first: SweepName::kMinThr and kMaxThr are their places.
inline constexpr ExactField kExactFields[] = {
    {"--min-thr", &DetectorFlags::min_thr, 0, kMaxThreshold, "a pixel count from 0 to 20000000",
     &DetectorFlags::thresholds_min, "pixel counts from 0 to 20000000"},
    {"--max-thr", &DetectorFlags::max_thr, 0, kMaxThreshold, "a pixel count from 0 to 20000000",
     &DetectorFlags::thresholds_max, "pixel counts from 0 to 20000000"},
    {"--min-thr-wait", &DetectorFlags::min_thr_wait, 0, INT32_MAX, "milliseconds, 0 or more",
     nullptr, nullptr},
    {"--dst-height", &DetectorFlags::dst_height, 1, 65535, "rows from 1 to 65535",
     &DetectorFlags::dst_height, "rows from 1 to 65535"},
    {"--crop-rate", &DetectorFlags::crop_rate, 0, 100, "a percentage from 0 to 100",
     &DetectorFlags::crop_rate, "percentages from 0 to 100"},
    {"--send-wait", &DetectorFlags::send_wait, 0, INT32_MAX, "milliseconds, 0 or more",
     &DetectorFlags::send_wait, "milliseconds, 0 or more"},
    {"--compare-interval", &DetectorFlags::compare_interval, 0, INT32_MAX,
     "milliseconds, 0 or more", &DetectorFlags::compare_interval, "milliseconds, 0 or more"},
};

inline constexpr size_t kExactFieldCount = sizeof kExactFields / sizeof kExactFields[0];

// "send-wait", as --sweep names field f.
inline const char* exact_sweep_name(const ExactField& f) { return f.flag + 2; }

}  // namespace qm_tools

#endif  // QM_TOOLS_REPLAY_EXACT_FIELDS_H_
