// A timeline as what it draws over time: every frame's values as series,
// the shaded runs and the lines made of them, and the parts that stay put
// whatever the time shown (the panels' frames, their value ticks, levels,
// labels, the legend) as SVG text. The SVG file draws it over the whole
// recording; the report page's script draws the same plot over the span a
// person zooms to, from the same description (report/mark_pages.h).
#ifndef QM_TOOLS_REPORT_TIMELINE_PLOT_H_
#define QM_TOOLS_REPORT_TIMELINE_PLOT_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "replay/replay.h"
#include "truth/truth_report.h"

namespace qm_tools {

// Where a timeline puts time: the document's size, the plot's box in its
// units, and the times at the plot's left and right edges; a frame at t ms
// lies at x = left + (t - t0_ms) / (t1_ms - t0_ms) * plot_width.
struct TimelineGeometry {
  bool has_axis = false;  // some frame was accepted
  double width = 0, height = 0;
  double left = 0, top = 0, plot_width = 0, plot_height = 0;
  double t0_ms = 0, t1_ms = 0;
};

// One value per frame, by index; NaN where the frame is not plotted (the
// compare gate passed it by).
struct PlotSeries {
  std::string name;
  std::vector<double> values;
};

// A vertical scale of a panel: linear from lo to hi, or the square root of
// the value over hi; values beyond are held at the panel's edges.
struct PlotScale {
  double top = 0, height = 0, lo = 0, hi = 1;
  bool sqrt_scale = false;
  double y(double v) const;
};

// Runs of frames whose series value has the same fill, shaded from top to
// top + height, each frame reaching to the next plotted frame (the last to
// the plot's end); a value without a fill is not shaded.
struct PlotBands {
  std::string id, cls, series;
  double top = 0, height = 0;
  std::vector<std::pair<int, std::string>> fills;  // value, colour
  const char* fill_of(int value) const;
};

// A line through the plotted frames' values; steps holds each value until
// the next frame. dots marks each frame while few enough are shown.
struct PlotLine {
  std::string id, series;
  std::string stroke, dash;  // dash "" for a solid line
  double width = 1;
  PlotScale scale;
  bool steps = false, dots = false;
};

struct TimelinePlot {
  TimelineGeometry geometry;   // no axis: nothing plotted
  std::string title;           // plain text
  std::vector<int64_t> times;  // every frame's, by index
  std::vector<int64_t> sent;   // the plotted frames sent, by index
  std::vector<PlotSeries> series;
  std::vector<PlotBands> bands;
  std::vector<PlotLine> lines;
  std::string axes;          // SVG over the shaded runs, under the lines
  std::string legend;        // SVG on top; a marked-page item when pages are shown
  std::string empty_text;    // what the plot says with no axis
  double marked_height = 0;  // the marked pages hatched over the plot's top this high
  const PlotSeries* find(const std::string& name) const;
};

// The time axis of frames: from the first frame's time to the end of the
// last frame's stretch (its time plus the interval before it), so that every
// frame, the last one too, stands for a stretch inside the plot.
TimelineGeometry plot_geometry(const std::vector<FrameRecord>& frames, double width, double height,
                               double left, double top, double plot_width, double plot_height);

// Ticks at round times, at most max_ticks across t0_ms to t1_ms: their step.
double time_step(double span_ms, int max_ticks);

// The whole SVG document of plot over its whole time axis, with the marked
// pages hatched.
std::string plot_svg(const TimelinePlot& plot, const std::vector<MarkedSpan>& pages);

// The opening of a timeline's SVG element, its white ground and its title;
// declared: with the XML declaration a file starts with.
std::string plot_opening(const TimelinePlot& plot, bool declared);

}  // namespace qm_tools

#endif  // QM_TOOLS_REPORT_TIMELINE_PLOT_H_
