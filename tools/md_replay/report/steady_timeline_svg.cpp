// SVG written by hand: three panels over one time axis, a band between the
// first two, lines and shaded runs.
#include "report/steady_timeline_svg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <limits>

#include "report/timeline_marks.h"
#include "report/xml_text.h"

namespace qm_tools {
namespace {

// In pixels. The left margin holds the tick labels and panel names; what remains is a plot 810
// wide, from x 70 to 880.
constexpr double kWidth = 900, kLeft = 70, kRight = 20;
constexpr double kPlotW = kWidth - kLeft - kRight;
// Top to bottom: the title and legend, the changed share, the held band,
// the light, the noise, the time axis.
constexpr double kShareTop = 64, kShareH = 200;
// Each top is built on the part above it, so a changed height moves everything below. As set, the
// changed share runs from 64 to 264, the held band from 270 to 284, the light from 298 to 378 and
// the noise from 392 to 492. The picture ends at 536, which leaves 44 for the time axis.
constexpr double kBandTop = kShareTop + kShareH + 6, kBandH = 14;
constexpr double kLightTop = kBandTop + kBandH + 14, kLightH = 80;
constexpr double kNoiseTop = kLightTop + kLightH + 14, kNoiseH = 100;
constexpr double kHeight = kNoiseTop + kNoiseH + 44;

// legend() writes the same colours out again, so a change here has to be made there too. Null
// means no fill, and bands() then leaves that state out.
const char* state_fill(int state) {
  switch (state) {
    case QM_STEADY_MOVING:
      return "#fde0c0";
    case QM_STEADY_SETTLING:
      return "#d4e4f7";
    case QM_STEADY_SETTLED:
      return "#cbeacd";
    case QM_STEADY_REST:
      return "#eeeeee";
    default:
      return nullptr;
  }
}

// These colours are repeated in legend() as well. A frame that was not held falls to the default
// and has no colour.
const char* held_fill(int held) {
  switch (held) {
    case QM_STEADY_HELD_NOT_SETTLED:
      return "#bdbdbd";
    case QM_STEADY_HELD_TOO_SOON:
      return "#f9a825";
    case QM_STEADY_HELD_SAME_PAGE:
      return "#8e24aa";
    case QM_STEADY_HELD_HAND:
      return "#d84315";
    default:
      return nullptr;
  }
}

// The height comes from the panel's own scale, so the line sits right on a square root scale as
// well as on a linear one.
void level(const PlotScale& p, double v, const char* id, const char* colour, std::string* svg) {
  const std::string y = svg_number(p.y(v));
  *svg += std::string("<line id=\"") + id + "\" x1=\"" + svg_number(kLeft) + "\" y1=\"" + y +
          "\" x2=\"" + svg_number(kLeft + kPlotW) + "\" y2=\"" + y + "\" stroke=\"" + colour +
          "\" stroke-dasharray=\"4 2\"/>\n";
}

double nice_step(double span, int max_ticks) {
  static const double kSteps[] = {1, 2, 5};
  for (double decade = 1e-3;; decade *= 10)
    for (double s : kSteps)
      if (span / (s * decade) <= max_ticks) return s * decade;
}

// Ticks are made by adding steps, so the one at zero can come out as a tiny remainder or as minus
// zero; both are printed as plain 0.
std::string tick_text(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", std::fabs(v) < 1e-9 ? 0.0 : v);
  return buf;
}

// A panel's frame, its value ticks and its name along its left side.
void frame_panel(const PlotScale& p, const std::vector<double>& ticks, const std::string& name,
                 std::string* svg) {
  *svg += "<g class=\"axis\" font-size=\"10\" fill=\"#333\">\n<rect x=\"" + svg_number(kLeft) +
          "\" y=\"" + svg_number(p.top) + "\" width=\"" + svg_number(kPlotW) + "\" height=\"" +
          svg_number(p.height) + "\" fill=\"none\" stroke=\"#888\"/>\n";
  for (double v : ticks) {
    // SVG places text by its baseline, so the label is set 3.5 pixels lower to centre the digits
    // on their tick.
    const std::string y = svg_number(p.y(v));
    *svg += "<line x1=\"" + svg_number(kLeft - 4) + "\" y1=\"" + y + "\" x2=\"" +
            svg_number(kLeft) + "\" y2=\"" + y + "\" stroke=\"#888\"/>\n<text x=\"" +
            svg_number(kLeft - 6) + "\" y=\"" + svg_number(p.y(v) + 3.5) +
            "\" text-anchor=\"end\">" + tick_text(v) + "</text>\n";
  }
  *svg += "<text transform=\"translate(14 " + svg_number(p.top + p.height / 2) +
          ") rotate(-90)\" text-anchor=\"middle\">" + xml_text(name) + "</text>\n</g>\n";
}

// Begins at the first multiple of the step that is not below lo, which puts a tick at 0 whenever
// the range includes it: -5.5 to 5.5 gives -5, 0 and 5. The small allowance on hi keeps a last
// tick that rounding has pushed just past the end.
std::vector<double> linear_ticks(double lo, double hi) {
  std::vector<double> ticks;
  const double step = nice_step(hi - lo, 4);
  for (double v = std::ceil(lo / step) * step; v <= hi + step * 1e-6; v += step) ticks.push_back(v);
  return ticks;
}

// Two rows: the lines and states above the plot, the held reasons under the
// title's right.
void legend(bool marked, std::string* svg) {
  struct Item {
    const char* label;
    std::string swatch;
  };
  // Swatches are 16 pixels wide and drawn around y 0, the baseline of the label, which starts at x
  // 20.
  auto dash = [](const char* colour) {
    return std::string("<line x1=\"0\" y1=\"-4\" x2=\"16\" y2=\"-4\" stroke=\"") + colour +
           "\" stroke-dasharray=\"4 2\"/>";
  };
  auto box = [](const char* colour) {
    return std::string("<rect x=\"0\" y=\"-10\" width=\"16\" height=\"10\" fill=\"") + colour +
           "\"/>";
  };
  // The colours must agree with state_fill, held_fill and the strokes of the lines in
  // steady_timeline_plot, or the legend explains something other than what is drawn.
  const std::vector<Item> rows[2] = {
      {{"changed",
        "<line x1=\"0\" y1=\"-4\" x2=\"16\" y2=\"-4\" stroke=\"#222\" stroke-width=\"1.5\"/>"},
       {"move share", dash("#c62828")},
       {"still share", dash("#1565c0")},
       {"moving", box("#fde0c0")},
       {"settling", box("#d4e4f7")},
       {"settled", box("#cbeacd")},
       {"rest", box("#eeeeee")},
       {"sent",
        "<line x1=\"8\" y1=\"-12\" x2=\"8\" y2=\"2\" stroke=\"#1b7a2c\" stroke-width=\"2\"/>"}},
      {{"held: not settled", box("#bdbdbd")},
       {"too soon", box("#f9a825")},
       {"same page", box("#8e24aa")},
       {"hand", box("#d84315")},
       {"marked page",
        "<rect x=\"0\" y=\"-10\" width=\"16\" height=\"10\" fill=\"url(#marked)\" "
        "stroke=\"#7b4fa6\" stroke-dasharray=\"3 2\"/>"}},
  };
  *svg += "<g id=\"legend\" font-size=\"11\" fill=\"#333\">\n";
  for (int row = 0; row < 2; ++row) {
    double x = kLeft;
    for (const Item& item : rows[row]) {
      // The label is made a std::string so that the text is compared and not two pointers.
      if (!marked && std::string(item.label) == "marked page") continue;
      *svg += "<g transform=\"translate(" + svg_number(x) + " " + svg_number(row ? 52 : 36) +
              ")\">" + item.swatch + "<text x=\"20\" y=\"0\">" + item.label + "</text></g>\n";
      // The width of a label is estimated at 6.2 pixels a character in this 11 pixel font, and 30
      // covers the swatch and the gaps. "changed" has 7 characters, so the next item starts 73.4
      // pixels further on. A larger font needs a larger estimate.
      x += 30 + 6.2 * double(std::string(item.label).size());
    }
  }
  *svg += "</g>\n";
}

// The plot's box, from the top of the changed share to the foot of the
// noise, and its time axis: where the marks drawn alike on both timelines go
// (timeline_marks.h).
TimelineGeometry geometry_of(const std::vector<FrameRecord>& frames) {
  // The height passed covers all the panels and the gaps between them: 492 less 64, or 428 pixels.
  return plot_geometry(frames, kWidth, kHeight, kLeft, kShareTop, kPlotW,
                       kNoiseTop + kNoiseH - kShareTop);
}

// A frame's result, NaN for a frame the detector refused.
template <typename Value>
PlotSeries series_of(const char* name, const std::vector<FrameRecord>& frames, Value value) {
  // Every record gives one value, refused ones included, so a position in the series means the
  // same frame as that position in the plot's times. Leaving the refused frames out would shift
  // all later values.
  PlotSeries s{name, {}};
  s.values.reserve(frames.size());
  for (const FrameRecord& r : frames)
    s.values.push_back(r.accepted ? double(value(r.result))
                                  : std::numeric_limits<double>::quiet_NaN());
  return s;
}

// The id is also the name of the series the line draws, so it must be one of the names given to
// series_of.
PlotLine line(const char* id, const char* stroke, const char* dash, const PlotScale& scale) {
  PlotLine l;
  l.id = l.series = id;
  l.stroke = stroke;
  l.dash = dash;
  // An empty dash, not a null one, stands for a solid line, which is drawn a little thicker than a
  // dashed one.
  l.width = *dash ? 1 : 1.5;
  l.scale = scale;
  return l;
}

// The ids in use, "states" and "held", are also names of series. A value without a colour gets no
// entry, so a new state needs both a case in its fill function and a place in the list of values.
PlotBands bands(const char* id, const char* cls, double top, double height,
                const char* (*fill)(int), std::initializer_list<int> values) {
  PlotBands b{id, cls, id, top, height, {}};
  for (int v : values)
    if (const char* f = fill(v)) b.fills.emplace_back(v, f);
  return b;
}

// What stays put whatever the time shown: each panel's frame, ticks and
// name, the shares' levels, the held band's frame, the panels' notes.
std::string static_axes(const PlotScale& share, const PlotScale& light, const PlotScale& noise,
                        const SteadySettingsQM& settings) {
  std::string svg;
  std::vector<double> share_ticks;
  // Ticks at least 12 pixels apart: the square root crowds the low ones.
  for (double v : {0.0, 5.0, 10.0, 20.0, 50.0, 100.0, 200.0, 500.0, 1000.0})
    if (v <= share.hi && (share_ticks.empty() || share.y(share_ticks.back()) - share.y(v) >= 12))
      share_ticks.push_back(v);
  frame_panel(share, share_ticks, "changed, per mille", &svg);
  // These settings are in per mille already, the unit of this panel, and go in unconverted. SVG
  // paints in document order, so the levels lie over the panel's frame.
  level(share, settings.moveShare, "move_share", "#c62828", &svg);
  level(share, settings.stillShare, "still_share", "#1565c0", &svg);
  svg += "<text x=\"" + svg_number(kLeft - 6) + "\" y=\"" + svg_number(kBandTop + 11) +
         "\" font-size=\"10\" text-anchor=\"end\" fill=\"#333\">held</text>\n";
  svg += "<rect x=\"" + svg_number(kLeft) + "\" y=\"" + svg_number(kBandTop) + "\" width=\"" +
         svg_number(kPlotW) + "\" height=\"" + svg_number(kBandH) +
         "\" fill=\"none\" stroke=\"#ccc\"/>\n";
  frame_panel(light, linear_ticks(light.lo, light.hi), "light, %", &svg);
  // The light scale reaches equally far to both sides of 0, so this line runs through the middle
  // of the panel.
  level(light, 0, "no_light_change", "#999", &svg);
  frame_panel(noise, linear_ticks(0, noise.hi), "grey levels", &svg);
  svg += "<g font-size=\"10\" fill=\"#333\"><text x=\"" + svg_number(kLeft + kPlotW - 4) +
         "\" y=\"" + svg_number(kLightTop + 11) +
         "\" text-anchor=\"end\">light change compensated</text><text x=\"" +
         svg_number(kLeft + kPlotW - 4) + "\" y=\"" + svg_number(kNoiseTop + 11) +
         "\" text-anchor=\"end\"><tspan fill=\"#00838f\">noise</tspan> and <tspan "
         "fill=\"#c62828\">threshold</tspan></text></g>\n";
  return svg;
}

}  // namespace

// Uses the same helper as the plot itself, so a caller can learn where the times lie without
// building the plot and still match it.
TimelineGeometry steady_timeline_geometry(const std::vector<FrameRecord>& frames) {
  return geometry_of(frames);
}

// One pass over the records collects the times, the sends and the largest value for each panel.
// Only then can the scales be fixed, and the lines and axes are built on those, so that order has
// to stay.
TimelinePlot steady_timeline_plot(const std::vector<FrameRecord>& frames,
                                  const SteadySettingsQM& settings, const std::string& title,
                                  bool marked) {
  TimelinePlot p;
  p.geometry = geometry_of(frames);
  p.title = title;
  p.empty_text = "no frames taken";
  p.marked_height = kShareH;
  // Shares in per mille of the cells.
  double share_max = std::max(settings.moveShare, settings.stillShare);
  // Starting values that act as the smallest ranges. The light panel shows at least 5 per cent
  // either way and the noise panel at least one grey level, even for a calm replay or one with no
  // frames. The share starts from the larger of its two levels, so both lines stay inside the
  // panel.
  double light_max = 0.05, noise_max = 1;
  for (const FrameRecord& r : frames) {
    // The time is stored before refused frames are skipped, because the series hold a value for
    // those frames too.
    p.times.push_back(r.time_ms);
    if (!r.accepted) continue;
    share_max = std::max(share_max, double(r.result.changed) * 1000);
    // The light can change either way, and the larger size of the two sets both ends of the scale.
    light_max = std::max(light_max, std::fabs(double(r.result.light)));
    noise_max = std::max({noise_max, double(r.result.noise), double(r.result.threshold)});
    if (r.sent) p.sent.push_back(r.index);
  }
  // A tenth is left free above the largest value. The floor of 1 keeps the range from being empty
  // when both levels and all changes are 0.
  const PlotScale share{kShareTop, kShareH, 0, std::max(1.0, share_max * 1.1), true};
  // 110 is 100, to turn a fraction into per cent, times the same 1.1 of headroom: 0.05 gives a
  // panel from -5.5 to 5.5.
  const PlotScale light{kLightTop, kLightH, -light_max * 110, light_max * 110, false};  // per cent
  const PlotScale noise{kNoiseTop, kNoiseH, 0, noise_max * 1.1, false};
  // The lines and bands below find their values by these names. Each series is in the unit of its
  // panel: the changed share in per mille, the light in per cent, noise and threshold unscaled.
  p.series = {series_of("states", frames, [](const SteadyFrame& f) { return f.state; }),
              series_of("held", frames, [](const SteadyFrame& f) { return f.held; }),
              series_of("changed", frames, [](const SteadyFrame& f) { return f.changed * 1000; }),
              series_of("light", frames, [](const SteadyFrame& f) { return f.light * 100; }),
              series_of("threshold", frames, [](const SteadyFrame& f) { return f.threshold; }),
              series_of("noise", frames, [](const SteadyFrame& f) { return f.noise; })};
  p.bands = {bands("states", "state", kShareTop, kShareH, state_fill,
                   {QM_STEADY_MOVING, QM_STEADY_SETTLING, QM_STEADY_SETTLED, QM_STEADY_REST}),
             bands("held", "held", kBandTop, kBandH, held_fill,
                   {QM_STEADY_HELD_NOT_SETTLED, QM_STEADY_HELD_TOO_SOON, QM_STEADY_HELD_SAME_PAGE,
                    QM_STEADY_HELD_HAND})};
  // Threshold and noise share one scale, so the distance between the two lines can be read
  // directly.
  p.lines = {line("changed", "#222", "", share), line("light", "#ef6c00", "", light),
             line("threshold", "#c62828", "4 2", noise), line("noise", "#00838f", "", noise)};
  p.axes = static_axes(share, light, noise, settings);
  std::string legend_svg;
  legend(marked, &legend_svg);
  p.legend = legend_svg;
  return p;
}

std::string steady_timeline_svg(const std::vector<FrameRecord>& frames,
                                const SteadySettingsQM& settings, const std::string& title,
                                const std::vector<MarkedSpan>& pages) {
  // The legend gets its entry for marked pages only when there is at least one.
  return plot_svg(steady_timeline_plot(frames, settings, title, !pages.empty()), pages);
}

// This and the two functions below choose by the same steady flag, and must go on choosing alike.
// For the exact detector they hand on the send_state of the initial record.
std::string replay_timeline_svg(const std::vector<FrameRecord>& frames,
                                const ReplaySettings& settings, const std::string& title,
                                const std::vector<MarkedSpan>& pages) {
  if (settings.steady) return steady_timeline_svg(frames, settings.steady_settings, title, pages);
  return timeline_svg(frames, settings.initial.send_state, title, pages);
}

TimelinePlot replay_timeline_plot(const std::vector<FrameRecord>& frames,
                                  const ReplaySettings& settings, const std::string& title,
                                  bool marked) {
  if (settings.steady) return steady_timeline_plot(frames, settings.steady_settings, title, marked);
  return timeline_plot(frames, settings.initial.send_state, title, marked);
}

// If this chose differently from the drawing functions, the positions a page takes from the
// geometry would not fit the picture beside them.
TimelineGeometry replay_timeline_geometry(const std::vector<FrameRecord>& frames,
                                          const ReplaySettings& settings) {
  return settings.steady ? steady_timeline_geometry(frames) : timeline_geometry(frames);
}

}  // namespace qm_tools
