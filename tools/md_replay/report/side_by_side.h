// index.html of a comparison: both detectors over the same clips. At the
// top, which detector to pick for real footage and why, and a table of
// every clip's scores; then a section per clip: the two timelines one above
// the other on one time axis (the exact detector's, and the steady
// detector's with its band of why it held a settled scene back), and under
// each detector, side by side, its scores against the marked pages, the
// frames it sent as thumbnails, and for the steady detector the stretches
// it held back and why.
#ifndef QM_TOOLS_REPORT_SIDE_BY_SIDE_H_
#define QM_TOOLS_REPORT_SIDE_BY_SIDE_H_

#include <string>
#include <vector>

#include "replay/replay.h"
#include "report/steady_notes.h"
#include "report/timeline_plot.h"
#include "truth/truth.h"

namespace qm_tools {

// A stretch the steady detector held back, and what the page says of it.
struct ShownStretch {
  HeldStretch stretch;
  std::string text;  // plain text
};

struct ComparedSend {
  SendRecord send;      // its png relative to the page, or ""
  std::string verdict;  // plain text: what it was against the marked pages; "" without them
};

// One detector's replay of a clip.
struct DetectorSide {
  std::string name;     // "exact" or "steady": its ids and classes
  std::string heading;  // plain text
  std::string summary;  // "80 frames, 80 accepted, 2 sent"
  bool scored = false;  // there were marked pages
  TruthScore score;
  std::vector<std::string> truth;  // the score line, then a line per page and the false sends
  std::string timeline;            // its SVG, relative to the page
  TimelineGeometry geometry;       // where that timeline puts time
  std::vector<ComparedSend> sends;
  std::vector<ShownStretch> held;  // the steady detector's
};

struct ComparedClip {
  std::string id;                      // its folder under the page and its sections' ids: "sample"
  std::string title;                   // plain text: "sample clip"
  std::vector<std::string> described;  // plain text: the input, its timing
  DetectorSide exact, steady;
};

struct ComparisonPage {
  std::vector<std::string> settings;  // plain text: the lines that describe both detectors
  // The clips are the bundled ones: say how their marked pages treat the
  // steady detector.
  bool bundled = false;
  std::vector<ComparedClip> clips;
};

// A well-formed (XHTML-compatible) HTML5 page that needs no script; all
// text is escaped here.
std::string side_by_side_html(const ComparisonPage& page);

}  // namespace qm_tools

#endif  // QM_TOOLS_REPORT_SIDE_BY_SIDE_H_
