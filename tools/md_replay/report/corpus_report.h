// The report a corpus run writes under --out DIR: heatmap.svg of the totals
// (with --sweep), results.csv (with --sweep), each clip's timeline under the
// best setting (clips/), and index.html with the best settings, the heat
// map, a table of the clips and one of the conditions under the best
// setting, and the clips' timelines.
#ifndef QM_TOOLS_REPORT_CORPUS_REPORT_H_
#define QM_TOOLS_REPORT_CORPUS_REPORT_H_

#include <cstdint>
#include <string>
#include <vector>

#include "replay/replay.h"
#include "sweep/corpus.h"
#include "sweep/sweep_grid.h"
#include "truth/truth.h"

namespace qm_tools {

struct CorpusReportInput {
  const std::string& file;  // the corpus file, as given
  const Corpus& corpus;
  const SweepGrid& grid;                      // the sweep, or no axes for the one setting
  const std::vector<SweepName>& map;          // with a sweep: the heat map's settings
  const std::vector<std::string>& described;  // what ran
  const std::vector<std::string>& best;       // the best settings' lines, or none
  const std::vector<ClipRun>& clips;
  const std::vector<TruthScore>& totals;  // by setting
  size_t shown = 0;                       // the setting the clips are shown under
  const std::vector<ReplaySettings>& settings;
};

// Writes the report into dir; 0, or kExitInput once the failure is printed.
int write_corpus_report(const std::string& dir, const CorpusReportInput& input,
                        const std::string& results_csv);

// "x/lamp-01.y4m: 2 of 2 pages caught, ..." style rows of a table: the
// clip's name, condition, frames and its scores under setting k.
std::vector<std::string> clip_cells(const ClipRun& clip, size_t k);
std::vector<std::string> score_cells(const TruthScore& score);

}  // namespace qm_tools

#endif  // QM_TOOLS_REPORT_CORPUS_REPORT_H_
