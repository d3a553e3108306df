// The partial results of a run's shards put together: checked to be the
// shards of one run, each once and none missing, and their clips laid out in
// the corpus's order, as one run over the whole corpus holds them.
#ifndef QM_TOOLS_SWEEP_PARTIAL_MERGE_H_
#define QM_TOOLS_SWEEP_PARTIAL_MERGE_H_

#include <string>
#include <vector>

#include "sweep/corpus.h"
#include "sweep/partial_result.h"

namespace qm_tools {

// A partial result as read from its file.
struct PartialFile {
  std::string name;  // the file, as given
  PartialHeader header;
  std::vector<PartialClip> clips;
};

// The run the partials make up. Not copied: each clip's run points into
// corpus.
struct MergedRun {
  MergedRun() = default;
  MergedRun(const MergedRun&) = delete;
  MergedRun& operator=(const MergedRun&) = delete;

  PartialRun run;
  Corpus corpus;               // the clips, in the corpus file's order
  std::vector<ClipRun> clips;  // clips[i].clip is &corpus.clips[i]
};

// Puts the partials together, their clips moved out of them. False with
// *file the partial at fault, or "" when a shard is missing, and *error
// what is wrong: a partial of another md-replay than tool, of another run
// than the first (another corpus, its content changed, other flags, another
// count of shards), a shard given twice, one missing, or clips that are not
// its shard's.
bool merge_partials(std::vector<PartialFile>* partials, const std::string& tool, MergedRun* merged,
                    std::string* file, std::string* error);

}  // namespace qm_tools

#endif  // QM_TOOLS_SWEEP_PARTIAL_MERGE_H_
