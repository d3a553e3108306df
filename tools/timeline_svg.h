// The timeline plot: changed pixels of each accepted frame against the two
// thresholds, over time, with the motion states shaded and the sends marked.
#ifndef QM_TOOLS_TIMELINE_SVG_H_
#define QM_TOOLS_TIMELINE_SVG_H_

#include <string>
#include <vector>

#include "replay.h"

namespace qm_tools {

// A standalone SVG document. send_state decides which states count as
// settled; title is plain text (escaped here).
std::string timeline_svg(const std::vector<FrameRecord>& frames, int send_state,
                         const std::string& title);

}  // namespace qm_tools

#endif  // QM_TOOLS_TIMELINE_SVG_H_
