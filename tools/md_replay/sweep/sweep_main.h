// md-replay --sweep: the flow of a sweep. Open the input and the marked
// pages, set up a record for every setting, decode each frame once and run
// every setting over it, then score the settings, write their logs and the
// results, print the best and write the report.
#ifndef QM_TOOLS_SWEEP_SWEEP_MAIN_H_
#define QM_TOOLS_SWEEP_SWEEP_MAIN_H_

#include <cstdint>
#include <vector>

#include "cli/options.h"
#include "input/replay_input.h"
#include "sweep/sweep_run.h"

namespace qm_tools {

// Returns the exit status.
int run_sweep(const Options& options);

// --jobs, else one thread a CPU this process may run on (its affinity, as
// taskset or a container's CPU set leaves it).
int sweep_threads(const Options& options);

// Decodes each frame of input once and runs every setting of run over it;
// while the settings work on one frame, the next is read. The frames' times
// go to *times. 0, or the exit code once the failure is printed.
int replay_through(ReplayInput* input, SweepRun* run, std::vector<int64_t>* times);

}  // namespace qm_tools

#endif  // QM_TOOLS_SWEEP_SWEEP_MAIN_H_
