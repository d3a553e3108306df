// Marking pages on a replay's report: what its index.html carries for it
// (every frame's time, where the timeline plots time, the pages to start
// from and the name to save them under) as a JSON object in a script
// element, and the script and style that let a person mark pages on the
// timeline and save them as a truth file (truth/truth.h). The page does the
// rest on its own, from the file system.
#ifndef QM_TOOLS_REPORT_MARK_PAGES_H_
#define QM_TOOLS_REPORT_MARK_PAGES_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "input/input_choice.h"
#include "replay/replay.h"
#include "report/timeline_plot.h"
#include "truth/truth.h"
#include "truth/truth_report.h"

namespace qm_tools {

struct FrameRange {
  int64_t first = 0, last = 0;  // frame numbers, inclusive
};

struct MarkingData {
  std::vector<int64_t> frame_times;  // by index
  TimelineGeometry geometry;         // no axis: nothing to mark on
  TimelinePlot plot;                 // what the page's timeline draws
  std::vector<MarkedSpan> scored;    // the pages as scored, hatched
  std::vector<FrameRange> pages;     // to start from, in frame order
  bool ms = false;                   // they came as milliseconds: saved so at first
  std::string input;                 // the input as messages name it
  std::string file_name;             // what the saved file is called: "clip.truth"
  std::string truth;                 // the --truth file the pages came from, or ""
  std::vector<std::string> refused;  // its lines left out: "line N: ..."
};

// The marking data of a replay of the input chosen (named input_name) as
// frames under settings; truth, when given, holds the pages of the file
// truth_path checked against those frames.
MarkingData marking_data(const InputChoice& choice, const std::string& input_name,
                         const std::vector<FrameRecord>& frames, const ReplaySettings& settings,
                         const Truth* truth, const std::string& truth_path);

// The pages of truth as frame ranges, in frame order: a millisecond range
// is the frames whose times lie in it. The truth is checked against times.
std::vector<FrameRange> truth_frame_ranges(const Truth& truth, const std::vector<int64_t>& times);

// The name a saved truth file takes after the input: "clip.y4m" gives
// "clip.truth", the bundled clip its own name ("sample.truth"), standard
// input "input.truth".
std::string truth_file_name(const InputChoice& choice);

// A picture of one frame in the report: its index and its path from the page.
using FramePicture = std::pair<int64_t, std::string>;

// The frames of a report whose working image and change mask are in its
// stages/ folder (work-NNNNNN.png, mask-NNNNNN.png), as runs of consecutive
// frames, so that the page names 18 000 of them in a few bytes.
struct FrameRun {
  int64_t first = 0, last = 0;
};
std::vector<FrameRun> frame_runs(const std::vector<int64_t>& frames);

// The JSON object the script reads, with '<', '>' and '&' escaped so that
// it stands as it is in a script element of an XHTML-compatible page.
// staged: the frames with working images, sends: the sent frames' pictures.
std::string marking_json(const MarkingData& data, const std::vector<FrameRun>& staged,
                         const std::vector<FramePicture>& sends);

// The marking's style and script: report/mark_pages.css and mark_pages.js
// as they are, embedded at build time. The script reads the JSON object
// above: every frame's time, where the timeline plots time and what it
// draws there, so that a frame's place is computed as the plot drew it,
// never guessed from the picture, and the plot is drawn anew over the span
// the person zooms to.
extern const char kMarkPagesStyle[];
extern const char kMarkPagesScript[];

}  // namespace qm_tools

#endif  // QM_TOOLS_REPORT_MARK_PAGES_H_
