// What a sweep tells in text: the results CSV (one row a setting), and for
// the best settings the lines on standard output, each with the calls that
// would ship it in an app.
#ifndef QM_TOOLS_SWEEP_SWEEP_SUMMARY_H_
#define QM_TOOLS_SWEEP_SWEEP_SUMMARY_H_

#include <string>
#include <vector>

#include "input/frame_source.h"
#include "replay/detector_flags.h"
#include "sweep/sweep_grid.h"
#include "truth/truth.h"

namespace qm_tools {

// The header and a row per setting: setting (from 1), the swept values, sends,
// caught, missed, duplicates, false_sends, median_delay_ms, worst_delay_ms
// (both empty when nothing was caught), and the flags that replay it alone.
std::string results_csv(const DetectorFlags& base, const SweepGrid& grid,
                        const std::vector<TruthScore>& scores);

// "min-thr 5 to 60 step 5 (12 values) x send-wait 500 to 2000 step 500 (4
// values): 48 settings"
std::string grid_text(const SweepGrid& grid);

// The app's calls for a setting: its jniMoveDetectInit (or that the static
// values need none) and the per-frame call with its thresholds or modes; for
// the steady detector, the settings fields that differ from the shipped
// values as C assignments, the detector and its per-frame call, then the
// same through the Java bridge's SteadyDetector.
std::vector<std::string> shipping_lines(const DetectorFlags& setting, const FrameSource& source);

// A steady sweep's line on what each setting runs: its own detector, the
// settings not swept when they differ from the shipped ones.
std::string steady_sweep_line(const DetectorFlags& base, const SweepGrid& grid);

// The best settings' lines: the score they share, then each setting with
// its shipping lines; at most max_listed settings, then how many more tie.
std::vector<std::string> best_lines(const DetectorFlags& base, const SweepGrid& grid,
                                    const FrameSource& source,
                                    const std::vector<TruthScore>& scores,
                                    const std::vector<size_t>& best, size_t max_listed);

}  // namespace qm_tools

#endif  // QM_TOOLS_SWEEP_SWEEP_SUMMARY_H_
