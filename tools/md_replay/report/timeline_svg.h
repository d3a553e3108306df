// The timeline plot: changed pixels of each accepted frame against the two
// thresholds, over time, with the motion states shaded and the sends marked.
#ifndef QM_TOOLS_REPORT_TIMELINE_SVG_H_
#define QM_TOOLS_REPORT_TIMELINE_SVG_H_

#include <cstdint>
#include <string>
#include <vector>

#include "replay/replay.h"
#include "report/timeline_plot.h"
#include "truth/truth_report.h"

namespace qm_tools {

// The plot of the exact detector's records. send_state decides which states
// count as settled; title is plain text; marked: a legend item for marked
// pages.
TimelinePlot timeline_plot(const std::vector<FrameRecord>& frames, int send_state,
                           const std::string& title, bool marked);

// Its standalone SVG document.
std::string timeline_svg(const std::vector<FrameRecord>& frames, int send_state,
                         const std::string& title);

// The same with the marked pages (truth/truth_report.h) shaded, and a
// legend item for them.
std::string timeline_svg(const std::vector<FrameRecord>& frames, int send_state,
                         const std::string& title, const std::vector<MarkedSpan>& pages);

// The geometry timeline_svg gives frames.
TimelineGeometry timeline_geometry(const std::vector<FrameRecord>& frames);

}  // namespace qm_tools

#endif  // QM_TOOLS_REPORT_TIMELINE_SVG_H_
