// What a replay feeds the detector and how, in a few lines: the input, its
// timestamps, the record before the first frame and the entry point each
// frame goes through. md-replay prints them first; the report lists them.
#ifndef QM_TOOLS_REPORT_RUN_DESCRIPTION_H_
#define QM_TOOLS_REPORT_RUN_DESCRIPTION_H_

#include <string>
#include <vector>

#include "cli/options.h"
#include "input/frame_source.h"
#include "motion_detect_c.h"

namespace qm_tools {

// name is the input as messages name it; initial the record before the
// first frame.
std::vector<std::string> describe_run(const Options& options, const std::string& name,
                                      const FrameSource& source, const MotionDetection& initial);

// The steady detector's lines: which detector, its every setting, what
// differs from the shipped settings, and the call each frame goes through.
std::vector<std::string> describe_steady(const SteadySettingsQM& settings);

// The fields of settings that differ from steadySettingsDefaults as an app
// assigns them ("s.cells = 48;"), in field order; none for the shipped ones.
std::vector<std::string> steady_assignments(const SteadySettingsQM& settings);

}  // namespace qm_tools

#endif  // QM_TOOLS_REPORT_RUN_DESCRIPTION_H_
