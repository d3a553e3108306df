// index.html of a replay: the settings, the timeline plot, on which pages
// can be marked and saved as a truth file (report/mark_pages.h), and the
// sent frames side by side, and on request what the detector saw on each
// accepted frame.
#ifndef QM_TOOLS_REPORT_HTML_INDEX_H_
#define QM_TOOLS_REPORT_HTML_INDEX_H_

#include <string>
#include <vector>

#include "replay/replay.h"
#include "report/mark_pages.h"

namespace qm_tools {

struct StagePictures {
  FrameRecord frame;
  std::string working, mask;  // paths relative to the page
};

struct ReportPage {
  std::string title;                  // plain text
  std::vector<std::string> settings;  // plain text, one item each
  std::string summary;
  std::string timeline;  // path relative to the page
  std::vector<SendRecord> sends;
  std::vector<StagePictures> stages;
  std::vector<std::string> truth;  // with --truth: the scores, then a line a page
  MarkingData marking;             // with a time axis: the timeline can be marked on
};

// A well-formed (XHTML-compatible) HTML5 page; all text is escaped here.
std::string index_html(const ReportPage& page);

// The opening every report page shares, up to its heading: the head with
// its title and style, then the heading; heading is plain text.
std::string page_head(const std::string& heading, const char* style);

// The opening every report page shares, up to its settings list: the head
// with its title and style, the heading, then a list of the settings lines.
// heading and settings are plain text.
std::string page_opening(const std::string& heading, const char* style,
                         const std::vector<std::string>& settings);

}  // namespace qm_tools

#endif  // QM_TOOLS_REPORT_HTML_INDEX_H_
