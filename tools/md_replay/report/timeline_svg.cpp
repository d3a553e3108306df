// The exact detector's timeline as a plot description (timeline_plot.h):
// one panel, the changes and both thresholds over the motion states.
#include "report/timeline_svg.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "report/timeline_marks.h"
#include "report/xml_text.h"

namespace qm_tools {
namespace {

// In the SVG's own units, with y growing downwards. The margins leave a plot box of 810 by 266,
// since 900 - 70 - 20 = 810 and 360 - 48 - 46 = 266. The tick labels and the legend are drawn
// inside those margins.
constexpr double kWidth = 900, kHeight = 360;
constexpr double kLeft = 70, kRight = 20, kTop = 48, kBottom = 46;
constexpr double kPlotW = kWidth - kLeft - kRight, kPlotH = kHeight - kTop - kBottom;

enum class Phase { kRest, kMoving, kSettling, kSettled };

// The test against send_state comes first, so it wins over the fixed meanings of the low states.
// With send_state 4, state 0 is rest, 1 moving, 2 and 3 settling, 4 and up settled; with
// send_state 2 no state is left to be settling.
Phase phase_of(int state, int send_state) {
  if (state >= send_state) return Phase::kSettled;
  if (state >= 2) return Phase::kSettling;
  return state == 1 ? Phase::kMoving : Phase::kRest;
}

// Null means no shading, and timeline_plot then leaves the state out of the fills. The legend's
// swatches repeat these colours as literals, so a change here must be made there too.
const char* phase_fill(Phase p) {
  switch (p) {
    case Phase::kMoving:
      return "#fde0c0";
    case Phase::kSettling:
      return "#d4e4f7";
    case Phase::kSettled:
      return "#cbeacd";
    default:
      return nullptr;
  }
}

// The value axis: the plot's box, the counts' ticks and the axis's name.
// Counts span from a few pixels to thousands while the thresholds sit near
// the bottom, so the scale is a square root.
std::string value_axis(const PlotScale& s) {
  std::string svg = "<g id=\"axes\" font-size=\"11\" fill=\"#333\">\n";
  svg += "<rect x=\"" + svg_number(kLeft) + "\" y=\"" + svg_number(kTop) + "\" width=\"" +
         svg_number(kPlotW) + "\" height=\"" + svg_number(kPlotH) +
         "\" fill=\"none\" stroke=\"#888\"/>\n";
  // Must stay in ascending order, because the loop stops at the first count above the scale's top.
  // With a top of 330 the ticks end at 200.
  static const double kCounts[] = {0,    10,    20,    50,    100,    200,    500,    1000,   2000,
                                   5000, 10000, 20000, 50000, 100000, 200000, 500000, 1000000};
  for (double v : kCounts) {
    if (v > s.hi) break;
    const std::string y = svg_number(s.y(v));
    svg += "<line x1=\"" + svg_number(kLeft - 4) + "\" y1=\"" + y + "\" x2=\"" + svg_number(kLeft) +
           "\" y2=\"" + y + "\" stroke=\"#888\"/>\n";
    // SVG places text by its baseline, so 4 units further down centres the digits on their tick.
    svg += "<text x=\"" + svg_number(kLeft - 7) + "\" y=\"" + svg_number(s.y(v) + 4) +
           "\" text-anchor=\"end\">" + std::to_string(int64_t(v)) + "</text>\n";
  }
  svg += "<text transform=\"translate(16 " + svg_number(kTop + kPlotH / 2) +
         ") rotate(-90)\" text-anchor=\"middle\">changed pixels (square-root scale)</text>\n";
  return svg + "</g>\n";
}

std::string legend(bool marked) {
  struct Item {
    const char* label;
    const char* swatch;
  };
  static const Item kItems[] = {
      {"changed pixels",
       "<line x1=\"0\" y1=\"-4\" x2=\"16\" y2=\"-4\" stroke=\"#222\" stroke-width=\"1.5\"/>"},
      {"max_thr",
       "<line x1=\"0\" y1=\"-4\" x2=\"16\" y2=\"-4\" stroke=\"#c62828\" stroke-dasharray=\"4 "
       "2\"/>"},
      {"min_thr",
       "<line x1=\"0\" y1=\"-4\" x2=\"16\" y2=\"-4\" stroke=\"#1565c0\" stroke-dasharray=\"4 "
       "2\"/>"},
      {"moving", "<rect x=\"0\" y=\"-10\" width=\"16\" height=\"10\" fill=\"#fde0c0\"/>"},
      {"settling", "<rect x=\"0\" y=\"-10\" width=\"16\" height=\"10\" fill=\"#d4e4f7\"/>"},
      {"settled", "<rect x=\"0\" y=\"-10\" width=\"16\" height=\"10\" fill=\"#cbeacd\"/>"},
      {"sent",
       "<line x1=\"8\" y1=\"-12\" x2=\"8\" y2=\"2\" stroke=\"#1b7a2c\" stroke-width=\"2\"/>"},
      {"marked page",
       "<rect x=\"0\" y=\"-10\" width=\"16\" height=\"10\" fill=\"url(#marked)\" "
       "stroke=\"#7b4fa6\" stroke-dasharray=\"3 2\"/>"},
  };
  std::string svg = "<g id=\"legend\" font-size=\"11\" fill=\"#333\">\n";
  double x = kLeft;
  for (const Item& item : kItems) {
    // The item's swatch is filled from the pattern with the id "marked", so it is shown only when
    // the caller says there are marked pages.
    if (!marked && std::string(item.label) == "marked page") continue;
    svg += "<g transform=\"translate(" + svg_number(x) + " " + svg_number(kTop - 8) + ")\">" +
           item.swatch + "<text x=\"20\" y=\"0\">" + item.label + "</text></g>\n";
    // The label's width is estimated at 6.5 units a character, as nothing here measures text. The
    // fixed 30 covers the 20 before the label and a gap of 10 after it: "moving" takes 30 + 6 *
    // 6.5 = 69.
    x += 30 + 6.5 * double(std::string(item.label).size());
  }
  return svg + "</g>\n";
}

// An accepted frame's value, NaN for the others.
template <typename Value>
PlotSeries series_of(const char* name, const std::vector<FrameRecord>& frames, Value value) {
  PlotSeries s{name, {}};
  s.values.reserve(frames.size());
  // Frames that were not accepted still get an entry, which keeps each value at its frame's index.
  for (const FrameRecord& r : frames)
    s.values.push_back(r.accepted ? double(value(r)) : std::numeric_limits<double>::quiet_NaN());
  return s;
}

PlotLine line(const char* id, const char* stroke, const char* dash, double width,
              const PlotScale& scale, bool steps) {
  PlotLine l;
  // The id doubles as the name of the series to draw, so it has to match one of the names given to
  // series_of in timeline_plot.
  l.id = l.series = id;
  l.stroke = stroke;
  l.dash = dash;
  l.width = width;
  l.scale = scale;
  l.steps = steps;
  return l;
}

}  // namespace

// Uses the same box as value_axis and the scale in timeline_plot, which keeps the ticks, the
// shading and the lines lined up.
TimelineGeometry timeline_geometry(const std::vector<FrameRecord>& frames) {
  return plot_geometry(frames, kWidth, kHeight, kLeft, kTop, kPlotW, kPlotH);
}

TimelinePlot timeline_plot(const std::vector<FrameRecord>& frames, int send_state,
                           const std::string& title, bool marked) {
  TimelinePlot p;
  p.geometry = timeline_geometry(frames);
  p.title = title;
  p.empty_text = "no accepted frames";
  p.marked_height = kPlotH;
  // Starting at 1 keeps the top of the scale above zero when no frame was accepted or every count
  // is 0.
  double vmax = 1;
  std::set<int> states;
  for (const FrameRecord& r : frames) {
    // Added before the accepted test, so that times has an entry for every frame and can be looked
    // up by the same index as the series.
    p.times.push_back(r.time_ms);
    if (!r.accepted) continue;
    vmax = std::max({vmax, double(r.changes), double(r.max_thr), double(r.min_thr)});
    states.insert(r.state);
    if (r.sent) p.sent.push_back(r.index);
  }
  // A tenth of headroom keeps the highest value off the box's upper edge: a peak of 1000 gives a
  // top of 1100. Both thresholds count towards the peak, so neither is cut off.
  const PlotScale scale{kTop, kPlotH, 0, vmax * 1.1, true};
  p.series = {series_of("state", frames, [](const FrameRecord& r) { return r.state; }),
              series_of("changes", frames, [](const FrameRecord& r) { return r.changes; }),
              series_of("max_thr", frames, [](const FrameRecord& r) { return r.max_thr; }),
              series_of("min_thr", frames, [](const FrameRecord& r) { return r.min_thr; })};
  PlotBands bands{"states", "state", "state", kTop, kPlotH, {}};
  // Only states that occur in accepted frames get a fill, each once because they come from a set;
  // those at rest have none and stay unshaded.
  for (int s : states)
    if (const char* fill = phase_fill(phase_of(s, send_state))) bands.fills.emplace_back(s, fill);
  p.bands = {bands};
  // The changes must come last, since the dots are switched on through back() below. The
  // thresholds are drawn as steps, each value held until the next frame, while the changes are
  // joined point to point.
  p.lines = {line("max_thr", "#c62828", "4 2", 1, scale, true),
             line("min_thr", "#1565c0", "4 2", 1, scale, true),
             line("changes", "#222", "", 1.5, scale, false)};
  p.lines.back().dots = true;
  p.axes = value_axis(scale);
  p.legend = legend(marked);
  return p;
}

std::string timeline_svg(const std::vector<FrameRecord>& frames, int send_state,
                         const std::string& title) {
  return timeline_svg(frames, send_state, title, {});
}

std::string timeline_svg(const std::vector<FrameRecord>& frames, int send_state,
                         const std::string& title, const std::vector<MarkedSpan>& pages) {
  // The legend item for marked pages depends on the list alone, so an empty one gives the same
  // document as the overload without pages.
  return plot_svg(timeline_plot(frames, send_state, title, !pages.empty()), pages);
}

}  // namespace qm_tools
