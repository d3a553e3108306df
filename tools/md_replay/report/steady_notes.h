// What a steady replay's records say beyond its sends, in words for a page:
// the stretches in which it held a settled scene back and why (too soon,
// the same page, a hand), with what it measured when it decided; and
// whether a send came before the scene first moved, which makes it the page
// in view from the first frame.
#ifndef QM_TOOLS_REPORT_STEADY_NOTES_H_
#define QM_TOOLS_REPORT_STEADY_NOTES_H_

#include <cstdint>
#include <string>
#include <vector>

#include "replay/replay.h"
#include "steady_detect_c.h"

namespace qm_tools {

// A run of frames the detector took, one after the other, all held for the
// same reason. Not settled is left out: that is the scene moving or
// settling, which the timeline's band shows.
struct HeldStretch {
  int held = QM_STEADY_HELD_NONE;  // QM_STEADY_HELD_TOO_SOON, _SAME_PAGE or _HAND
  int64_t first = 0, last = 0;     // frames, inclusive
  int64_t t0_ms = 0, t1_ms = 0;    // the first frame's time and the last's
  SteadyFrame decided;             // the result on the first frame: the decision's measures
};

// The stretches of a steady replay's records, in frame order.
std::vector<HeldStretch> held_stretches(const std::vector<FrameRecord>& frames);

// "frames 23-39 (2.3-3.9 s): the same page as the one sent last (its print
// differs by 1.1 grey levels; up to 5.5 is the same page)", the limits the
// settings'.
std::string held_text(const HeldStretch& stretch, const SteadySettingsQM& settings);

// The first frame (by index) the steady detector found moving; the number
// of frames when nothing moved. A send before it is of the scene in view
// from the first frame.
int64_t first_move(const std::vector<FrameRecord>& frames);

}  // namespace qm_tools

#endif  // QM_TOOLS_REPORT_STEADY_NOTES_H_
