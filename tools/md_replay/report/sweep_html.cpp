/*
 * Builds a sweep's index page as one string. The page's opening takes the title, the style and the
 * list of settings, then three section writers append to that string in reading order, and the
 * closing tags come last. The sections escape plain text at the point of insertion.
 */
#include "report/sweep_html.h"

#include "report/html_index.h"
#include "report/xml_text.h"

namespace qm_tools {
namespace {

// The last rule reaches into the heat map's own elements, which works only because the map is
// inline: a page's style does not apply inside an SVG shown through an img element.
const char kStyle[] =
    "body{font-family:sans-serif;margin:1.5em;color:#222}"
    "h1{font-size:1.3em}h2{font-size:1.1em;margin-top:1.5em}"
    ".side{display:flex;flex-wrap:wrap;gap:1.5em;align-items:flex-start}"
    "figure{margin:0}figcaption{font-size:.85em;margin-top:.3em;max-width:900px}"
    "img.timeline{max-width:100%;border:1px solid #ddd}"
    "pre{background:#f6f6f6;padding:.6em;overflow-x:auto}"
    "table{border-collapse:collapse;font-size:.9em}"
    "td,th{border:1px solid #ccc;padding:.2em .5em;text-align:right}"
    "#heat-map a:hover rect{stroke:#000}";

void best_section(const SweepPage& p, std::string* h) {
  *h += "<h2>Best settings</h2>\n<pre>";
  for (const std::string& line : p.best) *h += xml_text(line) + "\n";
  *h += "</pre>\n";
}

// The heat map is inserted unescaped since it is already markup, so it must be well formed and fit
// for use inside a page.
void map_section(const SweepPage& p, std::string* h) {
  *h += "<h2>Heat map</h2>\n<p>Each cell links to its setting's timeline.</p>\n";
  *h += "<div class=\"side\">\n<figure>" + p.heat_map + "</figure>\n";
  *h += "<figure><img class=\"timeline\" src=\"" + xml_text(p.best_timeline) +
        "\" alt=\"timeline of the best setting\"/><figcaption>" + xml_text(p.best_caption) +
        "</figcaption></figure>\n</div>\n";
}

void ranking_section(const SweepPage& p, std::string* h) {
  *h += "<h2>Ranking</h2>\n<p>The best-ranked settings (all of them in <a href=\"" +
        xml_text(p.results) + "\">" + xml_text(p.results) + "</a>).</p>\n<table>\n<tr>";
  for (const std::string& c : p.columns) *h += "<th>" + xml_text(c) + "</th>";
  *h += "</tr>\n";
  for (const RankedRow& r : p.ranked) {
    *h += "<tr>";
    for (size_t i = 0; i < r.cells.size(); ++i) {
      // Escaped before the link is wrapped round it, so that the anchor's own markup survives.
      // Only the first cell carries the link.
      const std::string cell = xml_text(r.cells[i]);
      *h += "<td>" +
            (i == 0 && !r.link.empty() ? "<a href=\"" + xml_text(r.link) + "\">" + cell + "</a>"
                                       : cell) +
            "</td>";
    }
    *h += "</tr>\n";
  }
  *h += "</table>\n";
}

}  // namespace

std::string sweep_index_html(const SweepPage& p) {
  std::string h = page_opening("md-replay sweep: " + p.title, kStyle, p.settings);
  best_section(p, &h);
  map_section(p, &h);
  ranking_section(p, &h);
  h += "</body>\n</html>\n";
  return h;
}

}  // namespace qm_tools
