#include "report/timeline_marks.h"

#include <algorithm>

#include "report/xml_text.h"

namespace qm_tools {

double timeline_x(const TimelineGeometry& g, double t_ms) {
  return g.left + (t_ms - g.t0_ms) / (g.t1_ms - g.t0_ms) * g.plot_width;
}

void mark_sent_frames(const std::vector<const FrameRecord*>& frames, const TimelineGeometry& g,
                      std::string* svg) {
  const std::string top = svg_number(g.top), bottom = svg_number(g.top + g.plot_height);
  *svg += "<g id=\"sends\" font-size=\"11\" fill=\"#1b7a2c\">\n";
  for (const FrameRecord* r : frames) {
    if (!r->sent) continue;
    const double x = timeline_x(g, double(r->time_ms));
    *svg += "<line class=\"send\" x1=\"" + svg_number(x) + "\" y1=\"" + top + "\" x2=\"" +
            svg_number(x) + "\" y2=\"" + bottom + "\" stroke=\"#1b7a2c\" stroke-width=\"2\"/>\n";
    *svg += "<text x=\"" + svg_number(x + 3) + "\" y=\"" + svg_number(g.top + 12) + "\">sent #" +
            std::to_string(r->index) + "</text>\n";
  }
  *svg += "</g>\n";
}

void shade_marked_pages(const std::vector<MarkedSpan>& pages, const TimelineGeometry& g,
                        double band_height, std::string* svg) {
  *svg +=
      "<defs><pattern id=\"marked\" width=\"6\" height=\"6\" patternUnits=\"userSpaceOnUse\" "
      "patternTransform=\"rotate(45)\"><rect width=\"3\" height=\"6\" fill=\"#7b4fa6\" "
      "fill-opacity=\"0.28\"/></pattern></defs>\n<g id=\"pages\" font-size=\"11\" "
      "fill=\"#5b2f86\">\n";
  const double left = g.left, right = g.left + g.plot_width;
  for (const MarkedSpan& p : pages) {
    const double x0 = std::max(left, timeline_x(g, double(p.t0_ms)));
    const double x1 = std::min(right, std::max(timeline_x(g, double(p.t1_ms)), x0 + 2));
    if (x0 >= right || x1 <= left) continue;
    *svg += "<rect class=\"page\" x=\"" + svg_number(x0) + "\" y=\"" + svg_number(g.top) +
            "\" width=\"" + svg_number(x1 - x0) + "\" height=\"" + svg_number(band_height) +
            "\" fill=\"url(#marked)\" stroke=\"#7b4fa6\" stroke-dasharray=\"3 2\"/>\n";
    *svg += "<text x=\"" + svg_number(x0 + 3) + "\" y=\"" + svg_number(g.top + band_height - 6) +
            "\">" + xml_text(p.label) + "</text>\n";
  }
  *svg += "</g>\n";
}

}  // namespace qm_tools
