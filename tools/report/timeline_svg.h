// The timeline plot: changed pixels of each accepted frame against the two
// thresholds, over time, with the motion states shaded and the sends marked.
#ifndef QM_TOOLS_REPORT_TIMELINE_SVG_H_
#define QM_TOOLS_REPORT_TIMELINE_SVG_H_

#include <cstdint>
#include <string>
#include <vector>

#include "replay/replay.h"

namespace qm_tools {

// A standalone SVG document. send_state decides which states count as
// settled; title is plain text (escaped here).
std::string timeline_svg(const std::vector<FrameRecord>& frames, int send_state,
                         const std::string& title);

// A marked page (truth/truth.h) on the timeline: its span in ms, and its label.
struct MarkedSpan {
  int64_t t0_ms = 0, t1_ms = 0;
  std::string label;  // plain text
};

// The same with the marked pages shaded, and a legend item for them.
std::string timeline_svg(const std::vector<FrameRecord>& frames, int send_state,
                         const std::string& title, const std::vector<MarkedSpan>& pages);

}  // namespace qm_tools

#endif  // QM_TOOLS_REPORT_TIMELINE_SVG_H_
