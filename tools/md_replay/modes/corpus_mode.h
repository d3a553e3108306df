// md-replay --corpus: the flow of a corpus run. Read the corpus file, set up
// the one setting (or the sweep's every setting), then clip by clip: open
// it, decode each frame once and run every setting over it, score each
// setting against the clip's pages. Then the totals, the best setting for
// the set, each clip's and each condition's scores, the results and the
// report. Only one clip is open at a time. A shard (--shard K/N) replays its
// own clips alike and ends with its partial result (--partial FILE) in
// place of the totals, which the merge (modes/merge_mode.h) makes.
#ifndef QM_TOOLS_MODES_CORPUS_MODE_H_
#define QM_TOOLS_MODES_CORPUS_MODE_H_

#include "cli/options.h"

namespace qm_tools {

// Returns the exit status.
int run_corpus(const Options& options);

}  // namespace qm_tools

#endif  // QM_TOOLS_MODES_CORPUS_MODE_H_
