// SVG written by hand: three panels over one time axis, a band between the
// first two, lines and shaded runs.
#include "report/steady_timeline_svg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "report/timeline_marks.h"
#include "report/xml_text.h"

namespace qm_tools {
namespace {

constexpr double kWidth = 900, kLeft = 70, kRight = 20;
constexpr double kPlotW = kWidth - kLeft - kRight;
// Top to bottom: the title and legend, the changed share, the held band,
// the light, the noise, the time axis.
constexpr double kShareTop = 64, kShareH = 200;
constexpr double kBandTop = kShareTop + kShareH + 6, kBandH = 14;
constexpr double kLightTop = kBandTop + kBandH + 14, kLightH = 80;
constexpr double kNoiseTop = kLightTop + kLightH + 14, kNoiseH = 100;
constexpr double kHeight = kNoiseTop + kNoiseH + 44;

struct Time {
  double t0, t1;
  double x(double t) const { return kLeft + (t - t0) / (t1 - t0) * kPlotW; }
};

// A panel's vertical scale: linear from lo to hi, or the square root of the
// value over hi (shares sit near the bottom while a page turn fills it).
struct Panel {
  double top, height, lo, hi;
  bool sqrt_scale;
  double y(double v) const {
    const double f = sqrt_scale ? std::sqrt(std::max(0.0, v) / hi) : (v - lo) / (hi - lo);
    return top + height - std::min(1.0, std::max(0.0, f)) * height;
  }
};

using Records = std::vector<const FrameRecord*>;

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

// Runs of one value (key) as rectangles from top to top + height, each frame
// reaching to the next.
template <typename Key, typename Fill>
void runs(const Records& acc, const Time& t, double top, double height, const char* id,
          const char* cls, Key key, Fill fill, std::string* svg) {
  *svg += std::string("<g id=\"") + id + "\">\n";
  size_t start = 0;
  for (size_t i = 1; i <= acc.size(); ++i) {
    const int k = key(*acc[start]);
    if (i < acc.size() && key(*acc[i]) == k) continue;
    const double x0 = t.x(double(acc[start]->time_ms));
    const double x1 = i < acc.size() ? t.x(double(acc[i]->time_ms)) : kLeft + kPlotW;
    const char* colour = fill(k);
    if (colour && x1 > x0)
      *svg += std::string("<rect class=\"") + cls + "\" data-value=\"" + std::to_string(k) +
              "\" x=\"" + svg_number(x0) + "\" y=\"" + svg_number(top) + "\" width=\"" +
              svg_number(x1 - x0) + "\" height=\"" + svg_number(height) + "\" fill=\"" + colour +
              "\"/>\n";
    start = i;
  }
  *svg += "</g>\n";
}

template <typename Value>
void line(const Records& acc, const Time& t, const Panel& p, const char* id, const char* style,
          Value value, std::string* svg) {
  *svg += std::string("<polyline id=\"") + id + "\" fill=\"none\" " + style + " points=\"";
  for (const FrameRecord* r : acc)
    *svg += svg_number(t.x(double(r->time_ms))) + "," + svg_number(p.y(value(*r))) + " ";
  *svg += "\"/>\n";
}

void level(const Panel& p, double v, const char* id, const char* colour, std::string* svg) {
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

std::string tick_text(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", std::fabs(v) < 1e-9 ? 0.0 : v);
  return buf;
}

// A panel's frame, its value ticks and its name along its left side.
void frame_panel(const Panel& p, const std::vector<double>& ticks, const std::string& name,
                 std::string* svg) {
  *svg += "<g class=\"axis\" font-size=\"10\" fill=\"#333\">\n<rect x=\"" + svg_number(kLeft) +
          "\" y=\"" + svg_number(p.top) + "\" width=\"" + svg_number(kPlotW) + "\" height=\"" +
          svg_number(p.height) + "\" fill=\"none\" stroke=\"#888\"/>\n";
  for (double v : ticks) {
    const std::string y = svg_number(p.y(v));
    *svg += "<line x1=\"" + svg_number(kLeft - 4) + "\" y1=\"" + y + "\" x2=\"" +
            svg_number(kLeft) + "\" y2=\"" + y + "\" stroke=\"#888\"/>\n<text x=\"" +
            svg_number(kLeft - 6) + "\" y=\"" + svg_number(p.y(v) + 3.5) +
            "\" text-anchor=\"end\">" + tick_text(v) + "</text>\n";
  }
  *svg += "<text transform=\"translate(14 " + svg_number(p.top + p.height / 2) +
          ") rotate(-90)\" text-anchor=\"middle\">" + xml_text(name) + "</text>\n</g>\n";
}

std::vector<double> linear_ticks(double lo, double hi) {
  std::vector<double> ticks;
  const double step = nice_step(hi - lo, 4);
  for (double v = std::ceil(lo / step) * step; v <= hi + step * 1e-6; v += step) ticks.push_back(v);
  return ticks;
}

void time_axis(const Time& t, std::string* svg) {
  const double bottom = kNoiseTop + kNoiseH;
  *svg += "<g id=\"time\" font-size=\"11\" fill=\"#333\">\n";
  const double step = nice_step(t.t1 - t.t0, 10);
  for (double v = std::ceil(t.t0 / step) * step; v <= t.t1; v += step) {
    const std::string x = svg_number(t.x(v));
    *svg += "<line x1=\"" + x + "\" y1=\"" + svg_number(bottom) + "\" x2=\"" + x + "\" y2=\"" +
            svg_number(bottom + 4) + "\" stroke=\"#888\"/>\n<text x=\"" + x + "\" y=\"" +
            svg_number(bottom + 16) + "\" text-anchor=\"middle\">" + tick_text(v / 1000.0) +
            "</text>\n";
  }
  *svg += "<text x=\"" + svg_number(kLeft + kPlotW / 2) + "\" y=\"" + svg_number(kHeight - 8) +
          "\" text-anchor=\"middle\">time (s)</text>\n</g>\n";
}

// Two rows: the lines and states above the plot, the held reasons under the
// title's right.
void legend(bool marked, std::string* svg) {
  struct Item {
    const char* label;
    std::string swatch;
  };
  auto dash = [](const char* colour) {
    return std::string("<line x1=\"0\" y1=\"-4\" x2=\"16\" y2=\"-4\" stroke=\"") + colour +
           "\" stroke-dasharray=\"4 2\"/>";
  };
  auto box = [](const char* colour) {
    return std::string("<rect x=\"0\" y=\"-10\" width=\"16\" height=\"10\" fill=\"") + colour +
           "\"/>";
  };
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
      if (!marked && std::string(item.label) == "marked page") continue;
      *svg += "<g transform=\"translate(" + svg_number(x) + " " + svg_number(row ? 52 : 36) +
              ")\">" + item.swatch + "<text x=\"20\" y=\"0\">" + item.label + "</text></g>\n";
      x += 30 + 6.2 * double(std::string(item.label).size());
    }
  }
  *svg += "</g>\n";
}

// From the first accepted frame to the last.
Time time_of(const Records& acc) {
  Time t{double(acc.front()->time_ms), double(acc.back()->time_ms)};
  if (t.t1 <= t.t0) t.t1 = t.t0 + 1;
  return t;
}

// The plot's box, from the top of the changed share to the foot of the
// noise, and its time axis: where the marks drawn alike on both timelines go
// (timeline_marks.h).
TimelineGeometry geometry_of(const Time& t, bool has_axis) {
  return {has_axis, kWidth, kHeight, kLeft, kShareTop, kPlotW, kNoiseTop + kNoiseH - kShareTop,
          t.t0,     t.t1};
}

Records accepted(const std::vector<FrameRecord>& frames) {
  Records acc;
  for (const FrameRecord& r : frames)
    if (r.accepted) acc.push_back(&r);
  return acc;
}

}  // namespace

TimelineGeometry steady_timeline_geometry(const std::vector<FrameRecord>& frames) {
  const Records acc = accepted(frames);
  if (acc.empty()) return geometry_of(Time{0, 0}, false);
  return geometry_of(time_of(acc), true);
}

std::string steady_timeline_svg(const std::vector<FrameRecord>& frames,
                                const SteadySettingsQM& settings, const std::string& title,
                                const std::vector<MarkedSpan>& pages) {
  const Records acc = accepted(frames);
  std::string svg =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
      svg_number(kWidth) + "\" height=\"" + svg_number(kHeight) + "\" viewBox=\"0 0 " +
      svg_number(kWidth) + " " + svg_number(kHeight) +
      "\" font-family=\"sans-serif\">\n<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  svg += "<text x=\"" + svg_number(kLeft) + "\" y=\"18\" font-size=\"14\">" + xml_text(title) +
         "</text>\n";
  if (acc.empty()) {
    svg += "<text x=\"" + svg_number(kWidth / 2) + "\" y=\"" + svg_number(kHeight / 2) +
           "\" text-anchor=\"middle\">no frames taken</text>\n</svg>\n";
    return svg;
  }
  const Time t = time_of(acc);

  // Shares in per mille of the cells.
  double share_max = std::max(settings.moveShare, settings.stillShare);
  double light_max = 0.05, noise_max = 1;
  for (const FrameRecord* r : acc) {
    share_max = std::max(share_max, double(r->result.changed) * 1000);
    light_max = std::max(light_max, std::fabs(double(r->result.light)));
    noise_max = std::max({noise_max, double(r->result.noise), double(r->result.threshold)});
  }
  const Panel share{kShareTop, kShareH, 0, std::max(1.0, share_max * 1.1), true};
  const Panel light{kLightTop, kLightH, -light_max * 110, light_max * 110, false};  // per cent
  const Panel noise{kNoiseTop, kNoiseH, 0, noise_max * 1.1, false};

  runs(
      acc, t, kShareTop, kShareH, "states", "state",
      [](const FrameRecord& r) { return r.result.state; }, state_fill, &svg);
  if (!pages.empty()) shade_marked_pages(pages, geometry_of(t, true), kShareH, &svg);
  std::vector<double> share_ticks;
  // Ticks at least 12 pixels apart: the square root crowds the low ones.
  for (double v : {0.0, 5.0, 10.0, 20.0, 50.0, 100.0, 200.0, 500.0, 1000.0})
    if (v <= share.hi && (share_ticks.empty() || share.y(share_ticks.back()) - share.y(v) >= 12))
      share_ticks.push_back(v);
  frame_panel(share, share_ticks, "changed, per mille", &svg);
  level(share, settings.moveShare, "move_share", "#c62828", &svg);
  level(share, settings.stillShare, "still_share", "#1565c0", &svg);
  line(
      acc, t, share, "changed", "stroke=\"#222\" stroke-width=\"1.5\"",
      [](const FrameRecord& r) { return double(r.result.changed) * 1000; }, &svg);

  svg += "<text x=\"" + svg_number(kLeft - 6) + "\" y=\"" + svg_number(kBandTop + 11) +
         "\" font-size=\"10\" text-anchor=\"end\" fill=\"#333\">held</text>\n";
  svg += "<rect x=\"" + svg_number(kLeft) + "\" y=\"" + svg_number(kBandTop) + "\" width=\"" +
         svg_number(kPlotW) + "\" height=\"" + svg_number(kBandH) +
         "\" fill=\"none\" stroke=\"#ccc\"/>\n";
  runs(
      acc, t, kBandTop, kBandH, "held", "held", [](const FrameRecord& r) { return r.result.held; },
      held_fill, &svg);

  frame_panel(light, linear_ticks(light.lo, light.hi), "light, %", &svg);
  level(light, 0, "no_light_change", "#999", &svg);
  line(
      acc, t, light, "light", "stroke=\"#ef6c00\" stroke-width=\"1.5\"",
      [](const FrameRecord& r) { return double(r.result.light) * 100; }, &svg);

  frame_panel(noise, linear_ticks(0, noise.hi), "grey levels", &svg);
  line(
      acc, t, noise, "threshold", "stroke=\"#c62828\" stroke-dasharray=\"4 2\"",
      [](const FrameRecord& r) { return double(r.result.threshold); }, &svg);
  line(
      acc, t, noise, "noise", "stroke=\"#00838f\" stroke-width=\"1.5\"",
      [](const FrameRecord& r) { return double(r.result.noise); }, &svg);
  svg += "<g font-size=\"10\" fill=\"#333\"><text x=\"" + svg_number(kLeft + kPlotW - 4) +
         "\" y=\"" + svg_number(kLightTop + 11) +
         "\" text-anchor=\"end\">light change compensated</text><text x=\"" +
         svg_number(kLeft + kPlotW - 4) + "\" y=\"" + svg_number(kNoiseTop + 11) +
         "\" text-anchor=\"end\"><tspan fill=\"#00838f\">noise</tspan> and <tspan "
         "fill=\"#c62828\">threshold</tspan></text></g>\n";

  time_axis(t, &svg);
  mark_sent_frames(acc, geometry_of(t, true), &svg);
  legend(!pages.empty(), &svg);
  svg += "</svg>\n";
  return svg;
}

std::string replay_timeline_svg(const std::vector<FrameRecord>& frames,
                                const ReplaySettings& settings, const std::string& title,
                                const std::vector<MarkedSpan>& pages) {
  if (settings.steady) return steady_timeline_svg(frames, settings.steady_settings, title, pages);
  return timeline_svg(frames, settings.initial.send_state, title, pages);
}

TimelineGeometry replay_timeline_geometry(const std::vector<FrameRecord>& frames,
                                          const ReplaySettings& settings) {
  return settings.steady ? steady_timeline_geometry(frames) : timeline_geometry(frames);
}

}  // namespace qm_tools
