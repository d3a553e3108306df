// The report a sweep writes under --out DIR: heatmap.svg, results.csv, the
// timeline of each setting the heat map or the ranking shows
// (settings/setting-NNNN.svg), and index.html with the heat map, the best
// setting's timeline beside it and the ten best settings.
#ifndef QM_TOOLS_REPORT_SWEEP_REPORT_H_
#define QM_TOOLS_REPORT_SWEEP_REPORT_H_

#include <cstdint>
#include <string>
#include <vector>

#include "sweep/sweep_grid.h"
#include "sweep/sweep_run.h"
#include "truth/truth.h"

namespace qm_tools {

struct SweepReportInput {
  const SweepGrid& grid;
  const std::vector<SweepName>& map;          // the heat map's one or two settings
  const std::string& name;                    // the input as messages name it
  const std::vector<std::string>& described;  // what the sweep ran
  const std::vector<std::string>& best;       // the best settings' lines
  const Truth& truth;
  const std::vector<int64_t>& times;  // every frame's, by index
  const std::vector<TruthScore>& scores;
  const std::vector<size_t>& best_settings;
  const std::vector<SettingRun>& runs;  // with every frame's record
};

// Writes the report into dir; 0, or kExitInput once the failure is printed.
int write_sweep_report(const std::string& dir, const SweepReportInput& input,
                       const std::string& results_csv);

}  // namespace qm_tools

#endif  // QM_TOOLS_REPORT_SWEEP_REPORT_H_
