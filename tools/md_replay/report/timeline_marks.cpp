/*
 * Places what happens over time into SVG text, with one linear mapping from milliseconds to x
 * shared by the sent frames and the marked pages. Labels are laid out from left to right: each
 * drawn label moves the point from which the next may start, and one that would begin before it is
 * left out while its mark stays. The shading refers to the clip path by id, so plot_area_clip's
 * output has to be in the same document.
 */
#include "report/timeline_marks.h"

#include <algorithm>

#include "report/xml_text.h"

namespace qm_tools {
namespace {

constexpr double kLabelGap = 8;  // between two labels

}  // namespace

// The time range must not be empty, or this divides by zero. With left 50, width 800 and a range
// of 1000 to 3000 ms, 1500 ms lies at 50 + 0.25 * 800 = 250. Times outside the range give an x
// outside the plot, as nothing is clamped here.
double timeline_x(const TimelineGeometry& g, double t_ms) {
  return g.left + (t_ms - g.t0_ms) / (g.t1_ms - g.t0_ms) * g.plot_width;
}

// An estimate from the character count, since no font is measured: "sent #7" has 7 characters and
// takes 6.2 * 7 + 2 = 45.4 units.
double label_width(size_t characters) { return 6.2 * double(characters) + 2; }

std::string plot_area_clip(const TimelineGeometry& g) {
  return "<defs><clipPath id=\"plot-area\"><rect x=\"" + svg_number(g.left) + "\" y=\"" +
         svg_number(g.top) + "\" width=\"" + svg_number(g.plot_width) + "\" height=\"" +
         svg_number(g.plot_height) + "\"/></clipPath></defs>\n";
}

void mark_sent_frames(const std::vector<int64_t>& sent, const std::vector<int64_t>& times,
                      const TimelineGeometry& g, std::string* lines, std::string* ticks) {
  const std::string top = svg_number(g.top), bottom = svg_number(g.top + g.plot_height);
  const double right = g.left + g.plot_width;
  *lines += "<g id=\"sends\" stroke=\"#1b7a2c\" stroke-opacity=\"0.3\">\n";
  *ticks += "<g id=\"send-ticks\" font-size=\"11\" fill=\"#1b7a2c\" stroke-linejoin=\"round\">\n";
  double free_from = g.left;  // where the next label may start
  for (int64_t index : sent) {
    // Every index must be a valid position in times; it is not checked.
    const int64_t t = times[size_t(index)];
    const double x = timeline_x(g, double(t));
    const std::string n = std::to_string(index), at = svg_number(x);
    *lines += "<line class=\"send\" data-frame=\"" + n + "\" x1=\"" + at + "\" y1=\"" + top +
              "\" x2=\"" + at + "\" y2=\"" + bottom + "\"/>\n";
    *ticks += "<g class=\"send-tick\"><title>sent #" + n + " at " + std::to_string(t) +
              " ms</title><line x1=\"" + at + "\" y1=\"" + top + "\" x2=\"" + at + "\" y2=\"" +
              svg_number(g.top + 7) + "\" stroke=\"#1b7a2c\" stroke-width=\"2\"/>";
    const std::string label = "sent #" + n;
    const double w = label_width(label.size());
    // The label starts 3 units right of its tick and must also end inside the plot. A skipped
    // label leaves free_from alone, so it costs later ones no room.
    if (x + 3 >= free_from && x + 3 + w <= right) {
      *ticks += "<text x=\"" + svg_number(x + 3) + "\" y=\"" + svg_number(g.top + 12) +
                "\" stroke=\"#fff\" stroke-width=\"3\" paint-order=\"stroke\">" + label + "</text>";
      free_from = x + 3 + w + kLabelGap;
    }
    *ticks += "</g>\n";
  }
  *lines += "</g>\n";
  *ticks += "</g>\n";
}

std::string marked_pattern() {
  return "<defs><pattern id=\"marked\" width=\"6\" height=\"6\" patternUnits=\"userSpaceOnUse\" "
         "patternTransform=\"rotate(45)\"><rect width=\"3\" height=\"6\" fill=\"#7b4fa6\" "
         "fill-opacity=\"0.28\"/></pattern></defs>\n";
}

void shade_marked_pages(const std::vector<MarkedSpan>& pages, const TimelineGeometry& g,
                        double band_height, std::string* svg) {
  *svg += marked_pattern() +
          "<g id=\"pages\" font-size=\"11\" fill=\"#5b2f86\" clip-path=\"url(#plot-area)\">\n";
  const double left = g.left, right = g.left + g.plot_width;
  double free_from = left;
  for (const MarkedSpan& p : pages) {
    const double x0 = std::max(left, timeline_x(g, double(p.t0_ms)));
    // A span is widened to at least 2 units, so that a very brief page is still visible, and then
    // cut at the plot's right edge.
    const double x1 = std::min(right, std::max(timeline_x(g, double(p.t1_ms)), x0 + 2));
    if (x0 >= right || x1 <= left) continue;
    *svg += "<rect class=\"page\" x=\"" + svg_number(x0) + "\" y=\"" + svg_number(g.top) +
            "\" width=\"" + svg_number(x1 - x0) + "\" height=\"" + svg_number(band_height) +
            "\" fill=\"url(#marked)\" stroke=\"#7b4fa6\" stroke-dasharray=\"3 2\"/>\n";
    const std::string label = valid_utf8(p.label);
    if (x0 + 3 < free_from) continue;
    *svg += "<text x=\"" + svg_number(x0 + 3) + "\" y=\"" + svg_number(g.top + band_height - 6) +
            "\">" + xml_text(p.label) + "</text>\n";
    free_from = x0 + 3 + label_width(label.size()) + kLabelGap;
  }
  *svg += "</g>\n";
}

}  // namespace qm_tools
