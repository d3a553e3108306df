// What both timelines (the exact detector's and the steady detector's) draw
// over time alike, placed by their geometry: the sent frames' lines and the
// marked pages' hatched spans, their labels kept apart and inside the plot.
#ifndef QM_TOOLS_REPORT_TIMELINE_MARKS_H_
#define QM_TOOLS_REPORT_TIMELINE_MARKS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "report/timeline_plot.h"

namespace qm_tools {

// Where t ms lies across the plot: g.left + (t - g.t0_ms) / (g.t1_ms -
// g.t0_ms) * g.plot_width.
double timeline_x(const TimelineGeometry& g, double t_ms);

// The width a label of this many characters takes at the timelines' 11-unit
// type, with a little air.
double label_width(size_t characters);

// A clip path, "plot-area", of the plot's box: what is drawn over time stays
// inside it.
std::string plot_area_clip(const TimelineGeometry& g);

// The hatching the marked pages are filled with, "marked", in a defs
// element.
std::string marked_pattern();

// The sent frames (indices into times) across the plot: into lines, a faint
// line each through the plot's whole height, to go under the values; into
// ticks, on top, a tick at the plot's top edge each, labelled "sent #N"
// where the label fits beside it inside the plot without meeting the label
// before it, and its frame and time as its tooltip.
void mark_sent_frames(const std::vector<int64_t>& sent, const std::vector<int64_t>& times,
                      const TimelineGeometry& g, std::string* lines, std::string* ticks);

// The marked pages hatched over the top band_height of the plot, each
// labelled at the foot of the band where its label does not meet the one
// before, all clipped to the plot; a page outside the plot is left out.
void shade_marked_pages(const std::vector<MarkedSpan>& pages, const TimelineGeometry& g,
                        double band_height, std::string* svg);

}  // namespace qm_tools

#endif  // QM_TOOLS_REPORT_TIMELINE_MARKS_H_
