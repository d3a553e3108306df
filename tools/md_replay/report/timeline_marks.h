// What both timelines (the exact detector's and the steady detector's) draw
// over time alike, placed by their geometry: the sent frames' lines and the
// marked pages' hatched spans.
#ifndef QM_TOOLS_REPORT_TIMELINE_MARKS_H_
#define QM_TOOLS_REPORT_TIMELINE_MARKS_H_

#include <string>
#include <vector>

#include "report/timeline_svg.h"

namespace qm_tools {

// Where t ms lies across the plot: g.left + (t - g.t0_ms) / (g.t1_ms -
// g.t0_ms) * g.plot_width.
double timeline_x(const TimelineGeometry& g, double t_ms);

// A line for each sent frame of frames across the plot's whole height,
// labelled "sent #N" at its top.
void mark_sent_frames(const std::vector<const FrameRecord*>& frames, const TimelineGeometry& g,
                      std::string* svg);

// The marked pages hatched over the top band_height of the plot, each
// labelled at the foot of the band; a page outside the plot is left out.
void shade_marked_pages(const std::vector<MarkedSpan>& pages, const TimelineGeometry& g,
                        double band_height, std::string* svg);

}  // namespace qm_tools

#endif  // QM_TOOLS_REPORT_TIMELINE_MARKS_H_
