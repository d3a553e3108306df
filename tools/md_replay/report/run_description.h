// What a replay feeds the detector and how, in a few lines: the input, its
// timestamps, the record before the first frame and the entry point each
// frame goes through. md-replay prints them first; the report lists them.
#ifndef QM_TOOLS_REPORT_RUN_DESCRIPTION_H_
#define QM_TOOLS_REPORT_RUN_DESCRIPTION_H_

#include <string>
#include <vector>

#include "input/replay_input.h"
#include "motion_detect_c.h"
#include "replay/detector_flags.h"

namespace qm_tools {

// The lines of a replay of input under flags; initial is the record before
// the first frame.
std::vector<std::string> describe_run(const ReplayInput& input, const DetectorFlags& flags,
                                      const MotionDetection& initial);

// The steady detector's lines: which detector, its every setting, what
// differs from the shipped settings, and the call each frame goes through.
std::vector<std::string> describe_steady(const SteadySettingsQM& settings);

}  // namespace qm_tools

#endif  // QM_TOOLS_REPORT_RUN_DESCRIPTION_H_
