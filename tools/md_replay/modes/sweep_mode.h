// md-replay --sweep: the flow of a sweep. Open the input and the marked
// pages, set up a record for every setting, decode each frame once and run
// every setting over it, then score the settings, write their logs and the
// results, print the best and write the report.
#ifndef QM_TOOLS_MODES_SWEEP_MODE_H_
#define QM_TOOLS_MODES_SWEEP_MODE_H_

#include "cli/options.h"

namespace qm_tools {

// Returns the exit status.
int run_sweep(const Options& options);

}  // namespace qm_tools

#endif  // QM_TOOLS_MODES_SWEEP_MODE_H_
