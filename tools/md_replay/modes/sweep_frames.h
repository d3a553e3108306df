// What a sweep and a corpus run share: the threads they run the settings
// on, and one input's frames through every setting.
#ifndef QM_TOOLS_MODES_SWEEP_FRAMES_H_
#define QM_TOOLS_MODES_SWEEP_FRAMES_H_

#include <cstdint>
#include <vector>

#include "input/replay_input.h"
#include "sweep/sweep_run.h"

namespace qm_tools {

// jobs (--jobs) when given, else one thread a CPU this process may run on
// (its affinity, as taskset or a container's CPU set leaves it).
int sweep_threads(int jobs);

// Decodes each frame of input once and runs every setting of run over it;
// while the settings work on one frame, the next is read. The frames' times
// go to *times. 0, or the exit code once the failure is printed.
int replay_through(ReplayInput* input, SweepRun* run, std::vector<int64_t>* times);

}  // namespace qm_tools

#endif  // QM_TOOLS_MODES_SWEEP_FRAMES_H_
