// SVG written by hand: a few rectangles, lines and polylines.
#include "report/timeline_svg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "report/xml_text.h"

namespace qm_tools {
namespace {

// The picture's size and margins in SVG units; they leave a plot 810 wide and 266 high.
constexpr double kWidth = 900, kHeight = 360;
constexpr double kLeft = 70, kRight = 20, kTop = 48, kBottom = 46;
constexpr double kPlotW = kWidth - kLeft - kRight, kPlotH = kHeight - kTop - kBottom;

// Counts span from a few pixels to thousands while the thresholds sit near
// the bottom, so the vertical axis is a square-root scale.
struct Axes {
  // Both scales divide, so t1 must differ from t0 and vmax must be above zero; time_axes sees to
  // both.
  double t0, t1, vmax;
  double x(double t) const { return kLeft + (t - t0) / (t1 - t0) * kPlotW; }
  // SVG's y grows downward, so zero lies at the plot's foot. A count of a quarter of vmax rises
  // half the height, as the root of 0.25 is 0.5: y is 48 + 266 - 133 = 181. Negative values are
  // held at zero, to keep the root defined.
  double y(double v) const { return kTop + kPlotH - std::sqrt(std::max(0.0, v) / vmax) * kPlotH; }
};

std::string num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}

enum class Phase { kRest, kMoving, kSettling, kSettled };

// The send state is tested first, so it wins over the fixed states below it. With send_state 4,
// state 1 is moving, 2 and 3 are settling, and 4 and up are settled; with send_state 2 nothing is
// settling.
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
  // The first frame of the run being gathered.
  size_t start = 0;
  // i runs one past the last frame, so that the final run is closed as well; the size test in the
  // body keeps that step from reading acc[i].
  for (size_t i = 1; i <= acc.size(); ++i) {
    const Phase p = phase_of(acc[start]->state, send_state);
    if (i < acc.size() && phase_of(acc[i]->state, send_state) == p) continue;
    const double x0 = a.x(double(acc[start]->time_ms));
    // The final run has no next frame and reaches to the plot's right edge. For a lone accepted
    // frame that is the whole width.
    const double x1 = i < acc.size() ? a.x(double(acc[i]->time_ms)) : kLeft + kPlotW;
    // Rest stays unshaded. A run that begins on the last frame usually has no width left, since
    // that frame lies on the right edge itself, and is dropped.
    if (p != Phase::kRest && x1 > x0) {
      *svg += "<rect x=\"" + num(x0) + "\" y=\"" + num(kTop) + "\" width=\"" + num(x1 - x0) +
              "\" height=\"" + num(kPlotH) + "\" fill=\"" + phase_fill(p) + "\"/>\n";
    }
    start = i;
  }
  *svg += "</g>\n";
}

// The smallest step of the series 1, 2, 5, 10, 20, 50 and so on that divides span into at most
// max_ticks parts. For a span of 12000 and 10 ticks, 1000 gives 12 parts, which is too many, and
// 2000 gives 6, so the step is 2000.
double nice_step(double span, int max_ticks) {
  static const double kSteps[] = {1, 2, 5};
  for (double decade = 1;; decade *= 10)
    for (double s : kSteps)
      if (span / (s * decade) <= max_ticks) return s * decade;
}

void draw_axes(const Axes& a, std::string* svg) {
  *svg += "<g id=\"axes\" font-size=\"11\" fill=\"#333\">\n";
  *svg += "<rect x=\"" + num(kLeft) + "\" y=\"" + num(kTop) + "\" width=\"" + num(kPlotW) +
          "\" height=\"" + num(kPlotH) + "\" fill=\"none\" stroke=\"#888\"/>\n";
  const double step = nice_step(a.t1 - a.t0, 10);
  // Ticks stand on multiples of step, not on the first frame's time: from 4300 with a step of 2000
  // the first is at 6000. Times are in milliseconds, and the labels divide them by 1000.
  for (double t = std::ceil(a.t0 / step) * step; t <= a.t1; t += step) {
    const std::string x = num(a.x(t));
    *svg += "<line x1=\"" + x + "\" y1=\"" + num(kTop + kPlotH) + "\" x2=\"" + x + "\" y2=\"" +
            num(kTop + kPlotH + 4) + "\" stroke=\"#888\"/>\n";
    *svg += "<text x=\"" + x + "\" y=\"" + num(kTop + kPlotH + 16) + "\" text-anchor=\"middle\">" +
            num(t / 1000.0) + "</text>\n";
  }
  *svg += "<text x=\"" + num(kLeft + kPlotW / 2) + "\" y=\"" + num(kHeight - 8) +
          "\" text-anchor=\"middle\">time (s)</text>\n";
  // Fixed counts suit the square-root scale, where even steps would crowd together toward the top.
  // They must stay in rising order, as the loop stops at the first one above vmax, and whole, as
  // the labels cut off the ".0" that num writes.
  static const double kCounts[] = {0,    10,    20,    50,    100,    200,    500,    1000,   2000,
                                   5000, 10000, 20000, 50000, 100000, 200000, 500000, 1000000};
  for (double v : kCounts) {
    if (v > a.vmax) break;
    const std::string y = num(a.y(v));
    *svg += "<line x1=\"" + num(kLeft - 4) + "\" y1=\"" + y + "\" x2=\"" + num(kLeft) + "\" y2=\"" +
            y + "\" stroke=\"#888\"/>\n";
    *svg += "<text x=\"" + num(kLeft - 7) + "\" y=\"" + num(a.y(v) + 4) +
            "\" text-anchor=\"end\">" + num(v).substr(0, num(v).size() - 2) + "</text>\n";
  }
  *svg += "<text transform=\"translate(16 " + num(kTop + kPlotH / 2) +
          ") rotate(-90)\" text-anchor=\"middle\">changed pixels (square-root scale)</text>\n";
  *svg += "</g>\n";
}

// Draws one value of each accepted frame as a line; value picks it from the record, and id and
// style go into the tag as they are.
template <typename Value>
void polyline(const std::vector<const FrameRecord*>& acc, const Axes& a, const char* id,
              const char* style, Value value, bool steps, std::string* svg) {
  *svg += std::string("<polyline id=\"") + id + "\" fill=\"none\" " + style + " points=\"";
  for (size_t i = 0; i < acc.size(); ++i) {
    const double x = a.x(double(acc[i]->time_ms)), y = a.y(value(*acc[i]));
    // With steps, the former value is first carried along to this frame's time, so a change shows
    // as a vertical jump and not as a slope between frames.
    if (steps && i > 0) *svg += num(x) + "," + num(a.y(value(*acc[i - 1]))) + " ";
    *svg += num(x) + "," + num(y) + " ";
  }
  *svg += "\"/>\n";
}

// A dot on each accepted frame, while there are few enough to tell apart.
void mark_frames(const std::vector<const FrameRecord*>& acc, const Axes& a, std::string* svg) {
  if (acc.size() > 400) return;
  *svg += "<g id=\"frames\" fill=\"#222\">\n";
  for (const FrameRecord* r : acc) {
    *svg += "<circle cx=\"" + num(a.x(double(r->time_ms))) + "\" cy=\"" +
            num(a.y(double(r->changes))) + "\" r=\"2\"/>\n";
  }
  *svg += "</g>\n";
}

void mark_sends(const std::vector<const FrameRecord*>& acc, const Axes& a, std::string* svg) {
  *svg += "<g id=\"sends\" font-size=\"11\" fill=\"#1b7a2c\">\n";
  for (const FrameRecord* r : acc) {
    // acc holds accepted frames only, so a record marked sent but not accepted gets no line.
    if (!r->sent) continue;
    const double x = a.x(double(r->time_ms));
    *svg += "<line class=\"send\" x1=\"" + num(x) + "\" y1=\"" + num(kTop) + "\" x2=\"" + num(x) +
            "\" y2=\"" + num(kTop + kPlotH) + "\" stroke=\"#1b7a2c\" stroke-width=\"2\"/>\n";
    *svg += "<text x=\"" + num(x + 3) + "\" y=\"" + num(kTop + 12) + "\">sent #" +
            std::to_string(r->index) + "</text>\n";
  }
  *svg += "</g>\n";
}

// The marked pages: hatched spans over the state bands, labelled at the
// foot of the plot.
void shade_pages(const std::vector<MarkedSpan>& pages, const Axes& a, std::string* svg) {
  *svg +=
      "<defs><pattern id=\"marked\" width=\"6\" height=\"6\" patternUnits=\"userSpaceOnUse\" "
      "patternTransform=\"rotate(45)\"><rect width=\"3\" height=\"6\" fill=\"#7b4fa6\" "
      "fill-opacity=\"0.28\"/></pattern></defs>\n<g id=\"pages\" font-size=\"11\" "
      "fill=\"#5b2f86\">\n";
  const double right = kLeft + kPlotW;
  for (const MarkedSpan& p : pages) {
    // Marks may begin before the first accepted frame or end after the last, so both edges are
    // held to the plot.
    const double x0 = std::max(kLeft, a.x(double(p.t0_ms)));
    // At least 2 units wide, so that a page of a single instant can still be seen; the cap at the
    // right edge comes last and wins.
    const double x1 = std::min(right, std::max(a.x(double(p.t1_ms)), x0 + 2));
    // A page that starts at or past the right edge would have no width or a negative one, so it is
    // skipped along with its label.
    if (x0 >= right || x1 <= kLeft) continue;
    *svg += "<rect class=\"page\" x=\"" + num(x0) + "\" y=\"" + num(kTop) + "\" width=\"" +
            num(x1 - x0) + "\" height=\"" + num(kPlotH) +
            "\" fill=\"url(#marked)\" stroke=\"#7b4fa6\" stroke-dasharray=\"3 2\"/>\n";
    *svg += "<text x=\"" + num(x0 + 3) + "\" y=\"" + num(kTop + kPlotH - 6) + "\">" +
            xml_text(p.label) + "</text>\n";
  }
  *svg += "</g>\n";
}

// The swatches repeat the colours and dashes of phase_fill and of the polylines by hand, so a
// change there must be made here too.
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
    // This swatch is filled with the pattern that shade_pages defines, so it may appear only when
    // shade_pages has run.
    if (!marked && std::string(item.label) == "marked page") continue;
    *svg += "<g transform=\"translate(" + num(x) + " " + num(kTop - 8) + ")\">" + item.swatch +
            "<text x=\"20\" y=\"0\">" + item.label + "</text></g>\n";
    // The width of a label is estimated at 6.5 units a letter, plus 30 for the swatch and the
    // gaps: "moving" takes 30 + 39 = 69.
    x += 30 + 6.5 * double(std::string(item.label).size());
  }
  *svg += "</g>\n";
}

// The time axis of the accepted frames: from the first to the last.
Axes time_axes(const std::vector<const FrameRecord*>& acc) {
  // acc must not be empty. vmax starts at 1, so it stays above zero even when all counts and
  // thresholds are zero.
  Axes a{double(acc.front()->time_ms), double(acc.back()->time_ms), 1};
  // A lone frame, or frames all of one time, would make x divide by zero; the axis is then one
  // millisecond long.
  if (a.t1 <= a.t0) a.t1 = a.t0 + 1;
  return a;
}

// The pointers lead into frames, which must outlive the result and not be resized meanwhile.
std::vector<const FrameRecord*> accepted(const std::vector<FrameRecord>& frames) {
  std::vector<const FrameRecord*> acc;
  for (const FrameRecord& r : frames)
    if (r.accepted) acc.push_back(&r);
  return acc;
}

}  // namespace

// Gives the plot's place and time range by the same accepted and time_axes that timeline_svg draws
// with, so that positions worked out from it match the picture. Without accepted frames has_axis
// stays false and both times are 0.
TimelineGeometry timeline_geometry(const std::vector<FrameRecord>& frames) {
  TimelineGeometry g{false, kWidth, kHeight, kLeft, kTop, kPlotW, kPlotH, 0, 0};
  const std::vector<const FrameRecord*> acc = accepted(frames);
  if (acc.empty()) return g;
  const Axes a = time_axes(acc);
  g.has_axis = true;
  g.t0_ms = a.t0;
  g.t1_ms = a.t1;
  return g;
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
      num(kWidth) + "\" height=\"" + num(kHeight) + "\" viewBox=\"0 0 " + num(kWidth) + " " +
      num(kHeight) +
      "\" font-family=\"sans-serif\">\n<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  svg +=
      "<text x=\"" + num(kLeft) + "\" y=\"18\" font-size=\"14\">" + xml_text(title) + "</text>\n";
  // Returns a complete picture with a note in it, before time_axes asks for the first and last of
  // an empty list.
  if (acc.empty()) {
    svg += "<text x=\"" + num(kWidth / 2) + "\" y=\"" + num(kHeight / 2) +
           "\" text-anchor=\"middle\">no accepted frames</text>\n</svg>\n";
    return svg;
  }
  Axes a = time_axes(acc);
  // One vertical scale serves the counts and both thresholds, so the largest of all three sets it.
  for (const FrameRecord* r : acc)
    a.vmax = std::max({a.vmax, double(r->changes), double(r->max_thr), double(r->min_thr)});
  // Leaves room at the top: the largest value rises to the root of 1/1.1, about 95 percent of the
  // height.
  a.vmax *= 1.1;

  // SVG paints in document order, so the shading goes first and the axes, curves, dots and send
  // lines lie over it.
  shade_states(acc, a, send_state, &svg);
  if (!pages.empty()) shade_pages(pages, a, &svg);
  draw_axes(a, &svg);
  // The thresholds are drawn as steps, the changed pixels below as straight lines from frame to
  // frame.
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
  mark_sends(acc, a, &svg);
  legend(!pages.empty(), &svg);
  svg += "</svg>\n";
  return svg;
}

}  // namespace qm_tools
