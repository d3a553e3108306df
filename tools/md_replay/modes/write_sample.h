// md-replay --write-sample: the bundled clip (--clip) written as Y4M, and
// beside a named file its marked pages.
#ifndef QM_TOOLS_MODES_WRITE_SAMPLE_H_
#define QM_TOOLS_MODES_WRITE_SAMPLE_H_

#include "cli/options.h"

namespace qm_tools {

// Returns the exit status.
int write_sample(const Options& options);

}  // namespace qm_tools

#endif  // QM_TOOLS_MODES_WRITE_SAMPLE_H_
