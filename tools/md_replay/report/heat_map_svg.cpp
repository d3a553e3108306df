// SVG written by hand: a grid of rectangles with their labels, the axes'
// values, and a legend with the colour scale.
#include "report/heat_map_svg.h"

#include <algorithm>
#include <cstdio>

#include "report/xml_text.h"

namespace qm_tools {
namespace {

// The margins hold fixed text: title, subtitle and column labels fit in the 84 above the cells,
// row labels in the 120 to their left, and the legend, which ends about 66 below the cells, in the
// 92 underneath.
constexpr double kLeft = 120, kTop = 84, kCellW = 62, kCellH = 40, kRight = 24, kBottom = 92;

// The value a cell is coloured by.
int merit(const TruthScore& s) { return s.caught - s.false_sends - s.duplicates; }

// Red through yellow to green as t goes from 0 to 1.
std::string ramp(double t) {
  static const int kStops[3][3] = {{215, 48, 39}, {254, 224, 139}, {26, 152, 80}};
  // A cell with more false sends and duplicates than catches has a negative t; the clamp makes it
  // plain red.
  t = std::min(1.0, std::max(0.0, t));
  // Picks the half of the ramp, and f is then the place within that half. For t = 0.75, i is 1 and
  // f is 0.5, halfway from yellow to green: #8cbc6e. Adding 0.5 rounds each channel, since the int
  // conversion cuts off.
  const int i = t < 0.5 ? 0 : 1;
  const double f = (t - 0.5 * i) * 2;
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x",
                int(kStops[i][0] + (kStops[i + 1][0] - kStops[i][0]) * f + 0.5),
                int(kStops[i][1] + (kStops[i + 1][1] - kStops[i][1]) * f + 0.5),
                int(kStops[i][2] + (kStops[i + 1][2] - kStops[i][2]) * f + 0.5));
  return buf;
}

// A fixed scale, the same for every sweep of these pages: from none caught
// (or worse, with false sends and duplicates) to every page caught and
// nothing else sent, whatever the cells' own spread.
struct Scale {
  int lo, hi;
  // With no marked pages hi equals lo, and the test avoids a division by zero: a merit of 0 is
  // then green and a negative one red. With 8 pages, 7 caught, one false send and one duplicate,
  // the merit is 5 and t is 0.625.
  double t(int v) const { return hi > lo ? double(v - lo) / (hi - lo) : v >= hi ? 1.0 : 0.0; }
};

// Takes the page count from the first cell that has a setting, which relies on all settings being
// scored against the same pages. An empty map gives 0 to 0.
Scale scale_of(const HeatMap& m, const std::vector<TruthScore>& scores) {
  for (const HeatCell& c : m.cells)
    if (c.covers) return Scale{0, int(scores[c.setting].pages.size())};
  return Scale{0, 0};
}

// attrs and body are inserted as they are, so any free text must go through xml_text first.
std::string text(double x, double y, const std::string& attrs, const std::string& body) {
  return "<text x=\"" + svg_number(x) + "\" y=\"" + svg_number(y) + "\"" +
         (attrs.empty() ? "" : " " + attrs) + ">" + body + "</text>\n";
}

void axes(const HeatMap& m, std::string* svg) {
  const double w = kCellW * double(m.x_values.size());
  *svg += "<g id=\"axes\" font-size=\"11\" fill=\"#333\">\n";
  *svg += text(kLeft + w / 2, kTop - 28, "text-anchor=\"middle\" font-size=\"12\"",
               sweep_name_text(m.x));
  for (size_t i = 0; i < m.x_values.size(); ++i)
    *svg += text(kLeft + kCellW * (double(i) + 0.5), kTop - 8, "text-anchor=\"middle\"",
                 std::to_string(m.x_values[i]));
  // Without a second setting only the row labels are left out; the height and the rows still
  // follow y_values.
  if (m.has_y) {
    const double h = kCellH * double(m.y_values.size());
    *svg += "<text transform=\"translate(22 " + svg_number(kTop + h / 2) +
            ") rotate(-90)\" text-anchor=\"middle\" font-size=\"12\">" + sweep_name_text(m.y) +
            "</text>\n";
    // The extra 4 moves the text's baseline down, so that the number looks centred in its row.
    for (size_t j = 0; j < m.y_values.size(); ++j)
      *svg += text(kLeft - 8, kTop + kCellH * (double(j) + 0.5) + 4, "text-anchor=\"end\"",
                   std::to_string(m.y_values[j]));
  }
  *svg += "</g>\n";
}

// Escaped once as a whole, because the setting and score texts are joined raw.
std::string cell_title(const SweepGrid& grid, const HeatCell& c, const TruthScore& s) {
  std::string t = "setting " + std::to_string(c.setting + 1) + ": " +
                  setting_text(grid, c.setting) + "; " + score_text(s);
  if (c.covers > 1) t += "; the best of " + std::to_string(c.covers) + " settings";
  return xml_text(t);
}

void cell(const HeatMap& m, const SweepGrid& grid, const std::vector<TruthScore>& scores,
          const HeatMapPage& page, const Scale& scale, size_t col, size_t row, std::string* svg) {
  const HeatCell& c = m.at(col, row);
  const double x = kLeft + kCellW * double(col), y = kTop + kCellH * double(row);
  // A cell that no setting falls on stays blank. This return must come before c.setting is used as
  // an index.
  if (!c.covers) return;
  const TruthScore& s = scores[c.setting];
  // page.links may be shorter than the list of settings, or empty; such cells are drawn without a
  // link. The same test opens and closes the anchor, which keeps the markup balanced.
  const std::string link = c.setting < page.links.size() ? page.links[c.setting] : "";
  if (!link.empty()) *svg += "<a href=\"" + xml_text(link) + "\">";
  *svg += "<g class=\"cell" + std::string(c.best ? " best" : "") + "\" data-setting=\"" +
          std::to_string(c.setting + 1) + "\" data-caught=\"" + std::to_string(s.caught) +
          "\" data-false=\"" + std::to_string(s.false_sends) + "\" data-duplicates=\"" +
          std::to_string(s.duplicates) + "\" data-covers=\"" + std::to_string(c.covers) + "\">";
  *svg += "<title>" + cell_title(grid, c, s) + "</title>";
  *svg += "<rect x=\"" + svg_number(x) + "\" y=\"" + svg_number(y) + "\" width=\"" +
          svg_number(kCellW) + "\" height=\"" + svg_number(kCellH) + "\" fill=\"" +
          ramp(scale.t(merit(s))) + "\" stroke=\"#fff\"/>";
  const std::string counts = std::to_string(s.caught) + " \u00b7 " + std::to_string(s.false_sends) +
                             " \u00b7 " + std::to_string(s.duplicates);
  const std::string below = s.has_delay ? delay_text(s.median_delay_ms) + " ms" : "\u2014";
  // Counts of three digits (a sweep over many clips) are squeezed into the
  // cell rather than run over its edges.
  const size_t glyphs = counts.size() - 2;  // the two dots take two bytes each
  // The two separators take six glyphs, so more than three digits in all triggers the squeeze: "8
  // · 0 · 1" has 9 glyphs and keeps its natural width, "12 · 0 · 1" has 10 and is fitted into 56.
  const std::string squeeze = glyphs > 9 ? " textLength=\"" + svg_number(kCellW - 6) +
                                               "\" lengthAdjust=\"spacingAndGlyphs\""
                                         : "";
  *svg += "<text x=\"" + svg_number(x + kCellW / 2) + "\" y=\"" + svg_number(y + 18) +
          "\" text-anchor=\"middle\" font-size=\"12\"" + squeeze + ">" + counts + "</text>";
  *svg += "<text x=\"" + svg_number(x + kCellW / 2) + "\" y=\"" + svg_number(y + 32) +
          "\" text-anchor=\"middle\" font-size=\"9\">" + below + "</text>";
  *svg += "</g>";
  if (!link.empty()) *svg += "</a>";
  *svg += "\n";
}

// The best cells outlined, over every cell.
void outline_best(const HeatMap& m, std::string* svg) {
  *svg +=
      "<g id=\"best\" fill=\"none\" stroke=\"#111\" stroke-width=\"3\" "
      "pointer-events=\"none\">\n";
  // The inset of 1.5 is half the stroke's width, which keeps the outline inside its own cell. The
  // group ignores the pointer, so the titles and links of the cells beneath still work.
  for (size_t row = 0; row < m.y_values.size(); ++row)
    for (size_t col = 0; col < m.x_values.size(); ++col)
      if (m.at(col, row).best)
        *svg += "<rect x=\"" + svg_number(kLeft + kCellW * double(col) + 1.5) + "\" y=\"" +
                svg_number(kTop + kCellH * double(row) + 1.5) + "\" width=\"" +
                svg_number(kCellW - 3) + "\" height=\"" + svg_number(kCellH - 3) + "\"/>\n";
  *svg += "</g>\n";
}

// Takes the same Scale as the cells, so the numbers under the bar match their colours.
void legend(const Scale& s, double y, std::string* svg) {
  *svg += "<g id=\"legend\" font-size=\"11\" fill=\"#333\">\n";
  *svg += text(kLeft, y, "",
               "each cell: pages caught \u00b7 false sends \u00b7 duplicates, and the median "
               "delay; outlined: the best");
  const double bar = 200, x0 = kLeft, y0 = y + 14;
  // Twenty slices, each coloured by the value at its middle: the first by 0.025, the last by
  // 0.975. Each is 10.5 wide at a step of 10, and the overlap hides seams between them.
  for (int i = 0; i < 20; ++i)
    *svg += "<rect x=\"" + svg_number(x0 + bar / 20 * i) + "\" y=\"" + svg_number(y0) +
            "\" width=\"" + svg_number(bar / 20 + 0.5) + "\" height=\"10\" fill=\"" +
            ramp((i + 0.5) / 20) + "\"/>\n";
  *svg += text(x0, y0 + 24, "", std::to_string(s.lo));
  *svg += text(x0 + bar, y0 + 24, "text-anchor=\"end\"", std::to_string(s.hi));
  // Two lines beside the bar, so that the narrowest map (640 wide) holds them.
  *svg += text(x0 + bar + 10, y0 + 9, "", "colour: caught \u2212 false \u2212 duplicates,");
  *svg += text(x0 + bar + 10, y0 + 23, "",
               "from 0 to every page (" + std::to_string(s.hi) + ") caught");
  *svg += "</g>\n";
}

}  // namespace

std::string heat_map_svg(const HeatMap& m, const SweepGrid& grid,
                         const std::vector<TruthScore>& scores, const HeatMapPage& page) {
  // Up to eight columns fit the minimum width, as 120 + 8 * 62 + 24 is exactly 640; a ninth widens
  // the drawing to 702.
  const double w = std::max(kLeft + kCellW * double(m.x_values.size()) + kRight, 640.0);
  const double plot_h = kCellH * double(m.y_values.size());
  const double h = kTop + plot_h + kBottom;
  // The XML declaration may stand only at the very start of a document, so an embedded map goes
  // without it.
  std::string svg = page.embedded ? "" : "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" id=\"heat-map\" width=\"" + svg_number(w) +
         "\" height=\"" + svg_number(h) + "\" viewBox=\"0 0 " + svg_number(w) + " " +
         svg_number(h) +
         "\" font-family=\"sans-serif\">\n<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  svg += text(16, 22, "font-size=\"14\"", xml_text(page.title));
  if (!page.subtitle.empty()) svg += text(16, 40, "font-size=\"11\"", xml_text(page.subtitle));
  const Scale scale = scale_of(m, scores);
  axes(m, &svg);
  svg += "<g id=\"cells\">\n";
  for (size_t row = 0; row < m.y_values.size(); ++row)
    for (size_t col = 0; col < m.x_values.size(); ++col)
      cell(m, grid, scores, page, scale, col, row, &svg);
  svg += "</g>\n";
  // SVG paints in document order, so the outlines must follow the cells, or neighbouring
  // rectangles would cover parts of them.
  outline_best(m, &svg);
  legend(scale, kTop + plot_h + 28, &svg);
  svg += "</svg>\n";
  return svg;
}

}  // namespace qm_tools
