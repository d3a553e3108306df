// md-replay --compare: both detectors over the same frames, side by side.
// The input (or, without one, every bundled clip with its own marked
// pages) is read once and each frame goes through the steady detector and
// the exact detector in turn, each as a plain replay of it would; then per
// clip each detector's sends and scores, and with --out one page of them
// side by side (report/side_by_side.h), each detector's timeline and sent
// frames under a folder of the clip's.
#ifndef QM_TOOLS_MODES_COMPARE_MODE_H_
#define QM_TOOLS_MODES_COMPARE_MODE_H_

#include "cli/options.h"

namespace qm_tools {

// Returns the exit status.
int run_compare(const Options& options);

}  // namespace qm_tools

#endif  // QM_TOOLS_MODES_COMPARE_MODE_H_
