// The steady detector's timeline: over time, the share of cells changed
// against the still and move shares with the detector's states shaded, a
// band of why a settled scene was held back (not settled, too soon, the same
// page, a hand), the light change it compensated, and the measured noise with
// the threshold in force; the sends and the marked pages across all of them.
#ifndef QM_TOOLS_REPORT_STEADY_TIMELINE_SVG_H_
#define QM_TOOLS_REPORT_STEADY_TIMELINE_SVG_H_

#include <string>
#include <vector>

#include "replay/replay.h"
#include "report/timeline_svg.h"
#include "steady_detect_c.h"

namespace qm_tools {

// The plot of a steady replay's records under these settings; title is
// plain text; marked: a legend item for marked pages.
TimelinePlot steady_timeline_plot(const std::vector<FrameRecord>& frames,
                                  const SteadySettingsQM& settings, const std::string& title,
                                  bool marked);

// Its standalone SVG document, the marked pages hatched.
std::string steady_timeline_svg(const std::vector<FrameRecord>& frames,
                                const SteadySettingsQM& settings, const std::string& title,
                                const std::vector<MarkedSpan>& pages);

// The geometry steady_timeline_svg gives frames: the plot's box reaches from
// the top of the changed share to the foot of the noise.
TimelineGeometry steady_timeline_geometry(const std::vector<FrameRecord>& frames);

// The timeline of a replay under settings: the steady detector's, or the
// exact detector's (timeline_svg.h).
std::string replay_timeline_svg(const std::vector<FrameRecord>& frames,
                                const ReplaySettings& settings, const std::string& title,
                                const std::vector<MarkedSpan>& pages);

// The plot of a replay under settings, either detector's.
TimelinePlot replay_timeline_plot(const std::vector<FrameRecord>& frames,
                                  const ReplaySettings& settings, const std::string& title,
                                  bool marked);

// The geometry of replay_timeline_svg's timeline.
TimelineGeometry replay_timeline_geometry(const std::vector<FrameRecord>& frames,
                                          const ReplaySettings& settings);

}  // namespace qm_tools

#endif  // QM_TOOLS_REPORT_STEADY_TIMELINE_SVG_H_
