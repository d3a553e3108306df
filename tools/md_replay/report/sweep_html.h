// index.html of a sweep: what ran, the best settings with the calls that
// ship them, the heat map (inline, so that its cells link to the settings'
// timelines) with the best setting's timeline beside it, and a table of the
// best-ranked settings.
#ifndef QM_TOOLS_REPORT_SWEEP_HTML_H_
#define QM_TOOLS_REPORT_SWEEP_HTML_H_

#include <string>
#include <vector>

namespace qm_tools {

struct RankedRow {
  std::vector<std::string> cells;  // plain text, in the table's column order
  std::string link;                // its timeline, relative to the page, or ""
};

struct SweepPage {
  std::string title;                  // plain text
  std::vector<std::string> settings;  // plain text, one item each
  std::vector<std::string> best;      // plain text lines
  std::string heat_map;               // SVG markup for inline use
  std::string best_timeline;          // path relative to the page
  std::string best_caption;           // plain text
  std::vector<std::string> columns;   // the table's header
  std::vector<RankedRow> ranked;
  std::string results;  // the results CSV, relative to the page
};

// A well-formed (XHTML-compatible) HTML5 page; all text is escaped here.
std::string sweep_index_html(const SweepPage& page);

}  // namespace qm_tools

#endif  // QM_TOOLS_REPORT_SWEEP_HTML_H_
