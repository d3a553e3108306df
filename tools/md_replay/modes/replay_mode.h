// md-replay's plain replay: the flow of one replay. Open the input, its
// timing, the marked pages and the outputs, set up the record, replay every
// frame through the detector's entry points as an app would, then the
// summary, the scores and the report.
#ifndef QM_TOOLS_MODES_REPLAY_MODE_H_
#define QM_TOOLS_MODES_REPLAY_MODE_H_

#include "cli/options.h"

namespace qm_tools {

// Returns the exit status.
int run_replay(const Options& options);

}  // namespace qm_tools

#endif  // QM_TOOLS_MODES_REPLAY_MODE_H_
