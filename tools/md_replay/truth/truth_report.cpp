/*
 * Turns the results of the truth functions into exit codes and text. Loading and checking hand an
 * error to fail together with the file's path, and return 0 when there is none. The replay's
 * records are cut down to the times and sends that scoring needs, and the finished score then
 * feeds the report lines and the timeline spans, which both number pages from 1 in the truth's
 * order. A frame page's bounds serve as indices into the frame times, so the truth should be
 * checked against those frames first.
 */
#include "truth/truth_report.h"

#include "base/exit_status.h"
#include "input/replay_input.h"

namespace qm_tools {

int load_truth(const std::string& path, Truth* truth) {
  std::vector<char> text;
  std::string error;
  // The || stops at a failed read, so error holds the reason of the step that failed.
  if (!read_whole_file(path, &text, &error) ||
      !parse_truth(text.data(), text.size(), truth, &error))
    return fail(path, error, kExitInput);
  return 0;
}

// Refused lines do not change the result: they stay in kept->refused, for report_refused to print.
int load_truth_keeping(const std::string& path, KeptTruth* kept) {
  std::vector<char> text;
  std::string error;
  if (!read_whole_file(path, &text, &error)) return fail(path, error, kExitInput);
  *kept = parse_truth_keeping(text.data(), text.size());
  return 0;
}

int report_refused(const std::string& path, const std::vector<std::string>& refused) {
  for (const std::string& error : refused) fail(path, error, kExitInput);
  return refused.empty() ? 0 : kExitInput;
}

int check_truth_against(const std::string& path, const Truth& truth,
                        const std::vector<int64_t>& frame_times) {
  std::string error;
  if (!check_truth(truth, frame_times, &error)) return fail(path, error, kExitInput);
  return 0;
}

std::vector<int64_t> frame_times_of(const std::vector<FrameRecord>& frames) {
  std::vector<int64_t> times;
  times.reserve(frames.size());
  for (const FrameRecord& r : frames) times.push_back(r.time_ms);
  return times;
}

std::vector<SendTime> send_times_of(const std::vector<FrameRecord>& records) {
  std::vector<SendTime> sends;
  for (const FrameRecord& r : records)
    if (r.sent) sends.push_back({r.index, r.time_ms});
  return sends;
}

std::vector<std::string> truth_lines(const Truth& truth, const TruthScore& score) {
  std::vector<std::string> lines = {"truth: " + score_text(score)};
  for (size_t k = 0; k < truth.pages.size(); ++k) {
    // Pages and scores are matched by position, so score must have an entry for every page of
    // truth.
    const PageScore& p = score.pages[k];
    const TruthPage& page = truth.pages[k];
    // A millisecond page's text already ends in its unit, so only a frame page gets a word in
    // front: "frames 120-180", but "4000-6000 ms".
    std::string line =
        "  page " + std::to_string(k + 1) + " (" + (page.ms ? "" : "frames ") + page.text() + "): ";
    if (!p.caught) {
      line += "missed";
    } else {
      line += "caught by frame " + std::to_string(p.first_send.index) + ", " +
              std::to_string(p.delay_ms) + " ms after its start";
      if (p.duplicates)
        line += ", then " + std::to_string(p.duplicates) +
                (p.duplicates == 1 ? " duplicate" : " duplicates");
    }
    lines.push_back(line);
  }
  if (!score.false_frames.empty()) {
    std::string line = "  sent outside every page: frame";
    line += score.false_frames.size() > 1 ? "s " : " ";
    for (size_t i = 0; i < score.false_frames.size(); ++i)
      line += (i ? ", " : "") + std::to_string(score.false_frames[i]);
    lines.push_back(line);
  }
  return lines;
}

std::vector<MarkedSpan> marked_spans(const Truth& truth, const std::vector<int64_t>& times,
                                     const TruthScore& score) {
  std::vector<MarkedSpan> spans;
  for (size_t k = 0; k < truth.pages.size(); ++k) {
    const TruthPage& p = truth.pages[k];
    MarkedSpan s;
    if (p.ms) {
      s.t0_ms = p.first;
      s.t1_ms = p.last;
    } else {
      s.t0_ms = times.at(size_t(p.first));
      // The last frame stays in view until the next one comes. With times 0, 100, 200, 300, page
      // 1-2 spans 100 to 300; page 2-3 has no next frame and ends at 300 too.
      s.t1_ms = times.at(size_t(p.last) + 1 < times.size() ? size_t(p.last) + 1 : size_t(p.last));
    }
    s.label = "page " + std::to_string(k + 1) +
              (k < score.pages.size() && score.pages[k].caught ? "" : " (missed)");
    spans.push_back(s);
  }
  return spans;
}

}  // namespace qm_tools
