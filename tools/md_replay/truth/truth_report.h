// The marked pages in md-replay's own output: the truth file read (or the
// failure printed), checked against the frames replayed, the score lines of
// a replay, and the pages as spans of its timeline.
#ifndef QM_TOOLS_TRUTH_TRUTH_REPORT_H_
#define QM_TOOLS_TRUTH_TRUTH_REPORT_H_

#include <cstdint>
#include <string>
#include <vector>

#include "replay/replay.h"
#include "truth/truth.h"

namespace qm_tools {

// Reads and parses path; 0, or kExitInput once the failure is printed.
int load_truth(const std::string& path, Truth* truth);

// Reads path keeping the pages it can (truth/truth.h); 0, or kExitInput
// once the failure is printed when the file cannot be read at all.
int load_truth_keeping(const std::string& path, KeptTruth* kept);

// Prints each refused line of path, one a line; 0 when there were none,
// else kExitInput.
int report_refused(const std::string& path, const std::vector<std::string>& refused);

// Checks the pages against the frames' times; 0, or kExitInput once the
// failure is printed.
int check_truth_against(const std::string& path, const Truth& truth,
                        const std::vector<int64_t>& frame_times);

// The times of frames, by index.
std::vector<int64_t> frame_times_of(const std::vector<FrameRecord>& frames);
// The frames among records that were sent.
std::vector<SendTime> send_times_of(const std::vector<FrameRecord>& records);

// "truth: ..." with the scores, then a line a page and the false sends.
std::vector<std::string> truth_lines(const Truth& truth, const TruthScore& score);

// A marked page on a timeline: its span in ms, and its label.
struct MarkedSpan {
  int64_t t0_ms = 0, t1_ms = 0;
  std::string label;  // plain text
};

// The pages on a timeline: a frame range from its first frame's time to the
// time of the frame after its last (or its last), labelled "page N" and
// whether it was caught.
std::vector<MarkedSpan> marked_spans(const Truth& truth, const std::vector<int64_t>& frame_times,
                                     const TruthScore& score);

}  // namespace qm_tools

#endif  // QM_TOOLS_TRUTH_TRUTH_REPORT_H_
