// Marked pages: what should have been sent, as a person watching the clip
// writes it down, and how a replay's sends score against it.
//
// The truth file: one line a page, the range in which that page lies still
// and should be sent once; '#' starts a comment; blank lines are skipped.
//   120-180        frames 120 to 180 (numbered from 0), inclusive
//   4000-6000 ms   the frames stamped 4000 ms to 6000 ms, inclusive
//                  (also "4000ms-6000ms")
// Ranges may not overlap, and must lie within the input.
//
// Scores: a page is caught by a send inside its range, and missed without
// one; each further send inside a caught page is a duplicate, a send outside
// every page a false send. A caught page's delay is the time from its start
// (its first frame's time, or its first millisecond) to its first send.
#ifndef QM_TOOLS_TRUTH_TRUTH_H_
#define QM_TOOLS_TRUTH_TRUTH_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qm_tools {

struct TruthPage {
  int line = 0;     // in the file, from 1
  bool ms = false;  // a millisecond range, else a frame range
  int64_t first = 0, last = 0;
  std::string text() const;  // "120-180" or "4000-6000 ms"
};

struct Truth {
  std::vector<TruthPage> pages;  // in the file's order
};

// Reads a truth file; false with "line N: ..." in *error for a malformed or
// out-of-range line, or "lines N and M: ..." for two pages that overlap.
bool parse_truth(const char* text, size_t size, Truth* truth, std::string* error);

// Checks the pages against the frames replayed (their times, by index):
// each ends within the input and holds a frame, and no frame lies in two.
bool check_truth(const Truth& truth, const std::vector<int64_t>& frame_times, std::string* error);

// A truth file read for a replay that keeps every page it can, so that one
// bad line does not cost the marks of the others: the pages kept, and for
// each line refused the reason parse_truth or check_truth would give
// ("line N: ...", or "lines N and M: ..." naming the page kept first).
struct KeptTruth {
  Truth truth;
  std::vector<std::string> refused;  // in the file's order
};

// Every line that is a page and overlaps no page of an earlier line is kept.
KeptTruth parse_truth_keeping(const char* text, size_t size);

// The pages of truth that fit the frames replayed, each checked as
// check_truth checks them and against the pages kept before it.
KeptTruth fit_truth_keeping(const Truth& truth, const std::vector<int64_t>& frame_times);

struct SendTime {
  int64_t index = 0, time_ms = 0;
};

struct PageScore {
  bool caught = false;
  SendTime first_send;   // when caught
  int64_t delay_ms = 0;  // when caught
  int duplicates = 0;
};

struct TruthScore {
  int sends = 0;
  int caught = 0, missed = 0, duplicates = 0, false_sends = 0;
  std::vector<PageScore> pages;       // in the truth's order
  std::vector<int64_t> false_frames;  // the frames of the false sends
  bool has_delay = false;             // some page was caught
  double median_delay_ms = 0;         // over the caught pages
  int64_t worst_delay_ms = 0;
};

// Scores the sends (in frame order) of a replay whose frames had these times.
TruthScore score_sends(const Truth& truth, const std::vector<int64_t>& frame_times,
                       const std::vector<SendTime>& sends);

// The page each send (in frame order) lies in, as score_sends finds it: an
// index into truth.pages, or -1 for a send outside every page.
std::vector<int> send_pages(const Truth& truth, const std::vector<SendTime>& sends);

// "3 of 4 pages caught, 1 missed, 0 duplicate, 2 false sends; delay median
// 150 ms, worst 300 ms"
std::string score_text(const TruthScore& score);
// A delay as written: whole milliseconds, or with one decimal for a median
// between two.
std::string delay_text(double ms);

}  // namespace qm_tools

#endif  // QM_TOOLS_TRUTH_TRUTH_H_
