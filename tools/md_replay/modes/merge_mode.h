// md-replay --merge PARTIAL...: the flow of a merge. Read every shard's
// partial result, check that they are the shards of one run, each once, put
// their clips in the corpus's order, set the run up again from the command
// line the partials name (with the merge's --results, --out and --map), and
// print and write what that run over the whole corpus would have: its
// description, each clip's notes, the totals, the results and the report.
#ifndef QM_TOOLS_MODES_MERGE_MODE_H_
#define QM_TOOLS_MODES_MERGE_MODE_H_

#include "cli/options.h"

namespace qm_tools {

// Returns the exit status.
int run_merge(const Options& options);

}  // namespace qm_tools

#endif  // QM_TOOLS_MODES_MERGE_MODE_H_
