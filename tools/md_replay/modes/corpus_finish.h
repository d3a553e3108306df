// What a corpus run and a merge of its shards' partial results share, so
// that both print and write the same bytes: the settings the run sets up,
// the lines that describe it, and, once every clip is scored, the totals,
// the best setting for the set, each clip's and each condition's scores,
// the results and the report.
#ifndef QM_TOOLS_MODES_CORPUS_FINISH_H_
#define QM_TOOLS_MODES_CORPUS_FINISH_H_

#include <string>
#include <vector>

#include "cli/options.h"
#include "replay/replay.h"
#include "sweep/corpus.h"

namespace qm_tools {

// The one setting, or the sweep's every setting.
std::vector<ReplaySettings> corpus_settings(const Options& o);

// The threads the settings share: those of --jobs or one a CPU with a
// sweep, else one.
int corpus_threads(const Options& o);

// What runs, before the first clip: the corpus, the detector, the sweep.
std::vector<std::string> corpus_description(const Options& o, const Corpus& corpus);

// Creates --out DIR and its clips/ folder, when given; 0 or the exit code.
int open_corpus_outputs(const Options& o);

// A corpus run with every clip scored.
struct ScoredCorpus {
  const Corpus& corpus;
  const std::vector<ClipRun>& clips;  // every clip, in the corpus's order
  const std::vector<ReplaySettings>& settings;
  const std::vector<std::string>& described;  // what ran, each clip's notes too
};

// Prints the totals, the best settings and the clips' and conditions'
// scores, and writes the results and the report; returns the exit status.
int finish_corpus(const Options& o, const ScoredCorpus& run);

}  // namespace qm_tools

#endif  // QM_TOOLS_MODES_CORPUS_FINISH_H_
