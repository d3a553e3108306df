// The SVG file of a timeline: the description drawn by hand, runs as
// rectangles, lines as polylines.
#include "report/timeline_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "report/timeline_marks.h"
#include "report/xml_text.h"

namespace qm_tools {
namespace {

// "1.5" of 1500 ms: as many decimals as the step needs, no more.
std::string seconds_text(double ms, double step_ms) {
  // The step decides, so all labels of one axis have the same number of decimals: a step of 500 ms
  // gives one, and 2000 ms reads "2.0".
  const int decimals = step_ms >= 1000 ? 0 : step_ms >= 100 ? 1 : step_ms >= 10 ? 2 : 3;
  char buf[40];
  // Values next to zero are replaced by plain 0.0, because a negative zero or a tiny negative
  // remainder would print with a minus sign.
  std::snprintf(buf, sizeof buf, "%.*f", decimals, std::fabs(ms) < 1e-9 ? 0.0 : ms / 1000.0);
  return buf;
}

// NaN stands for a frame without a value; bands, lines and dots all skip such frames through this
// test.
bool plotted(double v) { return !std::isnan(v); }

std::string short_number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// Merges neighbouring plotted frames of the same fill into one rectangle that lasts until the next
// run's first frame. Frames without a value do not break a run. If frames at 0, 100 and 200 ms
// hold 1, 1 and 2, with a fill for each value, the first rectangle spans 0 to 200 ms and the
// second runs from 200 ms to the plot's right edge.
void shade_runs(const TimelinePlot& p, const PlotBands& b, std::string* svg) {
  const PlotSeries* s = p.find(b.series);
  const TimelineGeometry& g = p.geometry;
  *svg += "<g id=\"" + b.id + "\">\n";
  std::vector<size_t> at;  // the plotted frames
  for (size_t i = 0; s && i < s->values.size(); ++i)
    if (plotted(s->values[i])) at.push_back(i);
  size_t start = 0;
  // Goes one step past the last plotted frame so that the final run is closed and drawn too.
  for (size_t k = 1; k <= at.size(); ++k) {
    const char* fill = b.fill_of(int(s->values[at[start]]));
    // Compares pointers, not colour text: fill_of returns the same pointer for the same value, and
    // null for each value without a fill, so unfilled neighbours join into one run that draws
    // nothing.
    if (k < at.size() && b.fill_of(int(s->values[at[k]])) == fill) continue;
    const double x0 = timeline_x(g, double(p.times[at[start]]));
    const double x1 = k < at.size() ? timeline_x(g, double(p.times[at[k]])) : g.left + g.plot_width;
    if (fill && x1 > x0)
      *svg += "<rect class=\"" + b.cls + "\" data-value=\"" +
              std::to_string(int(s->values[at[start]])) + "\" x=\"" + svg_number(x0) + "\" y=\"" +
              svg_number(b.top) + "\" width=\"" + svg_number(x1 - x0) + "\" height=\"" +
              svg_number(b.height) + "\" fill=\"" + fill + "\"/>\n";
    start = k;
  }
  *svg += "</g>\n";
}

void draw_line(const TimelinePlot& p, const PlotLine& l, std::string* svg) {
  const PlotSeries* s = p.find(l.series);
  *svg += "<polyline id=\"" + l.id + "\" fill=\"none\" stroke=\"" + l.stroke + "\"" +
          (l.dash.empty() ? "" : " stroke-dasharray=\"" + l.dash + "\"") +
          (l.width != 1 ? " stroke-width=\"" + short_number(l.width) + "\"" : "") + " points=\"";
  double last_y = 0;
  bool first = true;
  for (size_t i = 0; s && i < s->values.size(); ++i) {
    if (!plotted(s->values[i])) continue;
    const double x = timeline_x(p.geometry, double(p.times[i])), y = l.scale.y(s->values[i]);
    // In step mode an extra point at the new x and the old y holds the previous value until this
    // frame, then the line jumps. The first point has no previous value to hold.
    if (l.steps && !first) *svg += svg_number(x) + "," + svg_number(last_y) + " ";
    *svg += svg_number(x) + "," + svg_number(y) + " ";
    last_y = y;
    first = false;
  }
  *svg += "\"/>\n";
}

// A dot on each plotted frame, while there are few enough to tell apart.
void draw_dots(const TimelinePlot& p, const PlotLine& l, std::string* svg) {
  const PlotSeries* s = p.find(l.series);
  if (!s || std::count_if(s->values.begin(), s->values.end(), plotted) > 400) return;
  *svg += "<g id=\"frames\" fill=\"" + l.stroke + "\">\n";
  for (size_t i = 0; i < s->values.size(); ++i)
    if (plotted(s->values[i]))
      *svg += "<circle cx=\"" + svg_number(timeline_x(p.geometry, double(p.times[i]))) +
              "\" cy=\"" + svg_number(l.scale.y(s->values[i])) + "\" r=\"2\"/>\n";
  *svg += "</g>\n";
}

void time_ticks(const TimelineGeometry& g, std::string* svg) {
  const double bottom = g.top + g.plot_height;
  *svg += "<g id=\"time\" font-size=\"11\" fill=\"#333\">\n";
  const double step = time_step(g.t1_ms - g.t0_ms, 10);
  // Ticks sit on multiples of the step, not at the axis start: with a start of 1234 ms and a step
  // of 500, the first is at 1500.
  for (double t = std::ceil(g.t0_ms / step) * step; t <= g.t1_ms; t += step) {
    const std::string x = svg_number(timeline_x(g, t));
    *svg += "<line x1=\"" + x + "\" y1=\"" + svg_number(bottom) + "\" x2=\"" + x + "\" y2=\"" +
            svg_number(bottom + 4) + "\" stroke=\"#888\"/>\n<text x=\"" + x + "\" y=\"" +
            svg_number(bottom + 16) + "\" text-anchor=\"middle\">" + seconds_text(t, step) +
            "</text>\n";
  }
  *svg += "<text x=\"" + svg_number(g.left + g.plot_width / 2) + "\" y=\"" +
          svg_number(g.height - 8) + "\" text-anchor=\"middle\">time (s)</text>\n</g>\n";
}

}  // namespace

// SVG's y grows downwards, so the fraction is taken off the foot, and values outside the scale are
// held at its edges. With top 20, height 100 and a range of 0 to 100, 25 lies at 120 - 25 = 95, or
// on the square-root scale at 120 - 50 = 70. The square-root scale ignores lo.
double PlotScale::y(double v) const {
  const double f = sqrt_scale ? std::sqrt(std::max(0.0, v) / hi) : (v - lo) / (hi - lo);
  return top + height - std::min(1.0, std::max(0.0, f)) * height;
}

const char* PlotBands::fill_of(int value) const {
  // Has to be a reference: the returned pointer belongs to the stored string and would dangle if
  // the entry were copied. It lasts only as long as the fills are left unchanged.
  for (const auto& f : fills)
    if (f.first == value) return f.second.c_str();
  return nullptr;
}

// Null when no series has the name; the drawing functions accept that and draw no data for it.
const PlotSeries* TimelinePlot::find(const std::string& name) const {
  for (const PlotSeries& s : series)
    if (s.name == name) return &s;
  return nullptr;
}

TimelineGeometry plot_geometry(const std::vector<FrameRecord>& frames, double width, double height,
                               double left, double top, double plot_width, double plot_height) {
  TimelineGeometry g{false, width, height, left, top, plot_width, plot_height, 0, 0};
  // Without a single accepted frame there is no time axis, and both ends stay 0; callers must
  // check has_axis before placing anything by time.
  g.has_axis =
      std::any_of(frames.begin(), frames.end(), [](const FrameRecord& r) { return r.accepted; });
  if (!g.has_axis) return g;
  const auto [first, last] = std::minmax_element(
      frames.begin(), frames.end(),
      [](const FrameRecord& a, const FrameRecord& b) { return a.time_ms < b.time_ms; });
  const size_t n = frames.size();
  // The axis runs on past the last frame by the latest interval, so that this frame has width too:
  // frames at 0, 40 and 80 ms end at 120. The minimum of 1 ms keeps the range from being empty,
  // which timeline_x's division needs.
  const int64_t interval = n > 1 ? frames[n - 1].time_ms - frames[n - 2].time_ms : 0;
  g.t0_ms = double(first->time_ms);
  g.t1_ms = double(last->time_ms) + double(std::max<int64_t>(1, interval));
  return g;
}

// Finds the smallest step of 1, 2 or 5 times a power of ten that divides the span into at most
// max_ticks intervals: 4500 ms with 10 gives 500, as 200 would need 22.5. max_ticks must be
// positive.
double time_step(double span_ms, int max_ticks) {
  static const double kSteps[] = {1, 2, 5};
  for (double decade = 1;; decade *= 10)
    for (double s : kSteps)
      if (span_ms / (s * decade) <= max_ticks) return s * decade;
}

// declared is for a standalone file only, since an XML declaration may stand nowhere but at the
// very start of a document.
std::string plot_opening(const TimelinePlot& p, bool declared) {
  const TimelineGeometry& g = p.geometry;
  return std::string(declared ? "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" : "") +
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + svg_number(g.width) +
         "\" height=\"" + svg_number(g.height) + "\" viewBox=\"0 0 " + svg_number(g.width) + " " +
         svg_number(g.height) +
         "\" font-family=\"sans-serif\">\n<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n" +
         "<text x=\"" + svg_number(g.left) + "\" y=\"18\" font-size=\"14\">" + xml_text(p.title) +
         "</text>\n";
}

// The order of appending is the order of painting, so later parts cover earlier ones: bands, page
// hatching, send lines, axes, value lines, dots, then the send ticks with their labels. The title
// is escaped, but empty_text, axes and legend are inserted as they are and must already be valid
// markup.
std::string plot_svg(const TimelinePlot& p, const std::vector<MarkedSpan>& pages) {
  const TimelineGeometry& g = p.geometry;
  std::string svg = plot_opening(p, true);
  if (!g.has_axis) {
    return svg + "<text x=\"" + svg_number(g.width / 2) + "\" y=\"" + svg_number(g.height / 2) +
           "\" text-anchor=\"middle\">" + p.empty_text + "</text>\n</svg>\n";
  }
  svg += plot_area_clip(g);
  for (const PlotBands& b : p.bands) shade_runs(p, b, &svg);
  if (!pages.empty()) shade_marked_pages(pages, g, p.marked_height, &svg);
  std::string send_lines, send_ticks;
  mark_sent_frames(p.sent, p.times, g, &send_lines, &send_ticks);
  svg += send_lines + p.axes;
  time_ticks(g, &svg);
  for (const PlotLine& l : p.lines) draw_line(p, l, &svg);
  for (const PlotLine& l : p.lines)
    if (l.dots) draw_dots(p, l, &svg);
  svg += send_ticks + p.legend + "</svg>\n";
  return svg;
}

}  // namespace qm_tools
