// The timeline plot: changed pixels of each accepted frame against the two
// thresholds, over time, with the motion states shaded and the sends marked.
#ifndef QM_TOOLS_REPORT_TIMELINE_SVG_H_
#define QM_TOOLS_REPORT_TIMELINE_SVG_H_

#include <cstdint>
#include <string>
#include <vector>

#include "replay/replay.h"
#include "truth/truth_report.h"

namespace qm_tools {

// A standalone SVG document. send_state decides which states count as
// settled; title is plain text (escaped here).
std::string timeline_svg(const std::vector<FrameRecord>& frames, int send_state,
                         const std::string& title);

// The same with the marked pages (truth/truth_report.h) shaded, and a
// legend item for them.
std::string timeline_svg(const std::vector<FrameRecord>& frames, int send_state,
                         const std::string& title, const std::vector<MarkedSpan>& pages);

// Where a timeline puts time: the document's size, the plot's box in its
// units, and the times at the plot's left and right edges; a frame at t ms
// lies at x = left + (t - t0_ms) / (t1_ms - t0_ms) * plot_width.
struct TimelineGeometry {
  bool has_axis = false;  // some frame was accepted
  double width = 0, height = 0;
  double left = 0, top = 0, plot_width = 0, plot_height = 0;
  double t0_ms = 0, t1_ms = 0;
};

// The geometry timeline_svg gives frames.
TimelineGeometry timeline_geometry(const std::vector<FrameRecord>& frames);

}  // namespace qm_tools

#endif  // QM_TOOLS_REPORT_TIMELINE_SVG_H_
