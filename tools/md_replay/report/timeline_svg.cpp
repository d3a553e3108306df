// SVG written by hand: a few rectangles, lines and polylines.
#include "report/timeline_svg.h"

#include <algorithm>
#include <cmath>

#include "report/timeline_marks.h"
#include "report/xml_text.h"

namespace qm_tools {
namespace {

constexpr double kWidth = 900, kHeight = 360;
constexpr double kLeft = 70, kRight = 20, kTop = 48, kBottom = 46;
constexpr double kPlotW = kWidth - kLeft - kRight, kPlotH = kHeight - kTop - kBottom;

// Counts span from a few pixels to thousands while the thresholds sit near
// the bottom, so the vertical axis is a square-root scale.
struct Axes {
  double t0, t1, vmax;
  double x(double t) const { return kLeft + (t - t0) / (t1 - t0) * kPlotW; }
  double y(double v) const { return kTop + kPlotH - std::sqrt(std::max(0.0, v) / vmax) * kPlotH; }
};

enum class Phase { kRest, kMoving, kSettling, kSettled };

Phase phase_of(int state, int send_state) {
  if (state >= send_state) return Phase::kSettled;
  if (state >= 2) return Phase::kSettling;
  return state == 1 ? Phase::kMoving : Phase::kRest;
}

const char* phase_fill(Phase p) {
  switch (p) {
    case Phase::kMoving:
      return "#fde0c0";
    case Phase::kSettling:
      return "#d4e4f7";
    case Phase::kSettled:
      return "#cbeacd";
    default:
      return "none";
  }
}

// Runs of one phase as shaded bands; each frame's band reaches to the next
// accepted frame.
void shade_states(const std::vector<const FrameRecord*>& acc, const Axes& a, int send_state,
                  std::string* svg) {
  *svg += "<g id=\"states\">\n";
  size_t start = 0;
  for (size_t i = 1; i <= acc.size(); ++i) {
    const Phase p = phase_of(acc[start]->state, send_state);
    if (i < acc.size() && phase_of(acc[i]->state, send_state) == p) continue;
    const double x0 = a.x(double(acc[start]->time_ms));
    const double x1 = i < acc.size() ? a.x(double(acc[i]->time_ms)) : kLeft + kPlotW;
    if (p != Phase::kRest && x1 > x0) {
      *svg += "<rect x=\"" + svg_number(x0) + "\" y=\"" + svg_number(kTop) + "\" width=\"" +
              svg_number(x1 - x0) + "\" height=\"" + svg_number(kPlotH) + "\" fill=\"" +
              phase_fill(p) + "\"/>\n";
    }
    start = i;
  }
  *svg += "</g>\n";
}

double nice_step(double span, int max_ticks) {
  static const double kSteps[] = {1, 2, 5};
  for (double decade = 1;; decade *= 10)
    for (double s : kSteps)
      if (span / (s * decade) <= max_ticks) return s * decade;
}

void draw_axes(const Axes& a, std::string* svg) {
  *svg += "<g id=\"axes\" font-size=\"11\" fill=\"#333\">\n";
  *svg += "<rect x=\"" + svg_number(kLeft) + "\" y=\"" + svg_number(kTop) + "\" width=\"" +
          svg_number(kPlotW) + "\" height=\"" + svg_number(kPlotH) +
          "\" fill=\"none\" stroke=\"#888\"/>\n";
  const double step = nice_step(a.t1 - a.t0, 10);
  for (double t = std::ceil(a.t0 / step) * step; t <= a.t1; t += step) {
    const std::string x = svg_number(a.x(t));
    *svg += "<line x1=\"" + x + "\" y1=\"" + svg_number(kTop + kPlotH) + "\" x2=\"" + x +
            "\" y2=\"" + svg_number(kTop + kPlotH + 4) + "\" stroke=\"#888\"/>\n";
    *svg += "<text x=\"" + x + "\" y=\"" + svg_number(kTop + kPlotH + 16) +
            "\" text-anchor=\"middle\">" + svg_number(t / 1000.0) + "</text>\n";
  }
  *svg += "<text x=\"" + svg_number(kLeft + kPlotW / 2) + "\" y=\"" + svg_number(kHeight - 8) +
          "\" text-anchor=\"middle\">time (s)</text>\n";
  static const double kCounts[] = {0,    10,    20,    50,    100,    200,    500,    1000,   2000,
                                   5000, 10000, 20000, 50000, 100000, 200000, 500000, 1000000};
  for (double v : kCounts) {
    if (v > a.vmax) break;
    const std::string y = svg_number(a.y(v));
    *svg += "<line x1=\"" + svg_number(kLeft - 4) + "\" y1=\"" + y + "\" x2=\"" +
            svg_number(kLeft) + "\" y2=\"" + y + "\" stroke=\"#888\"/>\n";
    *svg += "<text x=\"" + svg_number(kLeft - 7) + "\" y=\"" + svg_number(a.y(v) + 4) +
            "\" text-anchor=\"end\">" + svg_number(v).substr(0, svg_number(v).size() - 2) +
            "</text>\n";
  }
  *svg += "<text transform=\"translate(16 " + svg_number(kTop + kPlotH / 2) +
          ") rotate(-90)\" text-anchor=\"middle\">changed pixels (square-root scale)</text>\n";
  *svg += "</g>\n";
}

template <typename Value>
void polyline(const std::vector<const FrameRecord*>& acc, const Axes& a, const char* id,
              const char* style, Value value, bool steps, std::string* svg) {
  *svg += std::string("<polyline id=\"") + id + "\" fill=\"none\" " + style + " points=\"";
  for (size_t i = 0; i < acc.size(); ++i) {
    const double x = a.x(double(acc[i]->time_ms)), y = a.y(value(*acc[i]));
    if (steps && i > 0) *svg += svg_number(x) + "," + svg_number(a.y(value(*acc[i - 1]))) + " ";
    *svg += svg_number(x) + "," + svg_number(y) + " ";
  }
  *svg += "\"/>\n";
}

// A dot on each accepted frame, while there are few enough to tell apart.
void mark_frames(const std::vector<const FrameRecord*>& acc, const Axes& a, std::string* svg) {
  if (acc.size() > 400) return;
  *svg += "<g id=\"frames\" fill=\"#222\">\n";
  for (const FrameRecord* r : acc) {
    *svg += "<circle cx=\"" + svg_number(a.x(double(r->time_ms))) + "\" cy=\"" +
            svg_number(a.y(double(r->changes))) + "\" r=\"2\"/>\n";
  }
  *svg += "</g>\n";
}

void legend(bool marked, std::string* svg) {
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
  *svg += "<g id=\"legend\" font-size=\"11\" fill=\"#333\">\n";
  double x = kLeft;
  for (const Item& item : kItems) {
    if (!marked && std::string(item.label) == "marked page") continue;
    *svg += "<g transform=\"translate(" + svg_number(x) + " " + svg_number(kTop - 8) + ")\">" +
            item.swatch + "<text x=\"20\" y=\"0\">" + item.label + "</text></g>\n";
    x += 30 + 6.5 * double(std::string(item.label).size());
  }
  *svg += "</g>\n";
}

// The time axis of the accepted frames: from the first to the last.
Axes time_axes(const std::vector<const FrameRecord*>& acc) {
  Axes a{double(acc.front()->time_ms), double(acc.back()->time_ms), 1};
  if (a.t1 <= a.t0) a.t1 = a.t0 + 1;
  return a;
}

// The plot's box and its time axis, for the marks drawn alike on both
// timelines (timeline_marks.h).
TimelineGeometry geometry_of(const Axes& a) {
  return {true, kWidth, kHeight, kLeft, kTop, kPlotW, kPlotH, a.t0, a.t1};
}

std::vector<const FrameRecord*> accepted(const std::vector<FrameRecord>& frames) {
  std::vector<const FrameRecord*> acc;
  for (const FrameRecord& r : frames)
    if (r.accepted) acc.push_back(&r);
  return acc;
}

}  // namespace

TimelineGeometry timeline_geometry(const std::vector<FrameRecord>& frames) {
  const std::vector<const FrameRecord*> acc = accepted(frames);
  if (acc.empty()) return {false, kWidth, kHeight, kLeft, kTop, kPlotW, kPlotH, 0, 0};
  return geometry_of(time_axes(acc));
}

std::string timeline_svg(const std::vector<FrameRecord>& frames, int send_state,
                         const std::string& title) {
  return timeline_svg(frames, send_state, title, {});
}

std::string timeline_svg(const std::vector<FrameRecord>& frames, int send_state,
                         const std::string& title, const std::vector<MarkedSpan>& pages) {
  const std::vector<const FrameRecord*> acc = accepted(frames);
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
           "\" text-anchor=\"middle\">no accepted frames</text>\n</svg>\n";
    return svg;
  }
  Axes a = time_axes(acc);
  for (const FrameRecord* r : acc)
    a.vmax = std::max({a.vmax, double(r->changes), double(r->max_thr), double(r->min_thr)});
  a.vmax *= 1.1;

  shade_states(acc, a, send_state, &svg);
  if (!pages.empty()) shade_marked_pages(pages, geometry_of(a), kPlotH, &svg);
  draw_axes(a, &svg);
  polyline(
      acc, a, "max_thr", "stroke=\"#c62828\" stroke-dasharray=\"4 2\"",
      [](const FrameRecord& r) { return double(r.max_thr); }, true, &svg);
  polyline(
      acc, a, "min_thr", "stroke=\"#1565c0\" stroke-dasharray=\"4 2\"",
      [](const FrameRecord& r) { return double(r.min_thr); }, true, &svg);
  polyline(
      acc, a, "changes", "stroke=\"#222\" stroke-width=\"1.5\"",
      [](const FrameRecord& r) { return double(r.changes); }, false, &svg);
  mark_frames(acc, a, &svg);
  mark_sent_frames(acc, geometry_of(a), &svg);
  legend(!pages.empty(), &svg);
  svg += "</svg>\n";
  return svg;
}

}  // namespace qm_tools
