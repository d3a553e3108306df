#include "modes/replay_mode.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "base/exit_status.h"
#include "input/frame_source.h"
#include "input/replay_input.h"
#include "modes/frame_loop.h"
#include "replay/replay.h"
#include "replay/replay_settings.h"
#include "replay/send_log.h"
#include "report/html_index.h"
#include "report/mark_pages.h"
#include "report/report_files.h"
#include "report/run_description.h"
#include "truth/truth_report.h"

namespace qm_tools {
namespace {

// Everything one run holds: where frames come from, where results go.
struct Run {
  explicit Run(const Options& o) : opt(o) {}
  const Options& opt;
  ReplayInput input;
  FrameLog log;
  ReplaySettings settings;
  Truth truth;                       // with --truth: the pages kept
  std::vector<std::string> refused;  // its lines refused
  std::vector<FrameRecord> frames;
  std::vector<SendRecord> sends;
  std::vector<StagePictures> stages;
  std::vector<std::string> described;
};

int open_outputs(Run* run) {
  const Options& o = run->opt;
  // The report directory first: the log may be meant to go inside it.
  if (!o.out.empty()) {
    if (int rc = make_report_dirs(o.out, o.stages)) return rc;
  }
  if (!o.log.empty() && !run->log.open(o.log, o.steady))
    return fail(o.log, errno_text("cannot write"), kExitInput);
  return 0;
}

void describe(Run* run) {
  run->described = describe_run(run->input, run->opt, run->settings.initial);
  if (!run->opt.truth.empty())
    run->described.push_back("truth: " + run->opt.truth + ", " +
                             std::to_string(run->truth.pages.size()) + " pages");
  for (const std::string& line : run->described) std::printf("%s\n", line.c_str());
}

// A send: its picture in the report (when there is one), then its line.
int note_send(Run* run, const FrameRecord& r, const std::vector<uint8_t>& frame) {
  const FrameSource& src = run->input.source;
  const bool halved = !run->opt.ocr;
  SendRecord s;
  s.index = r.index;
  s.time_ms = r.time_ms;
  s.shape = sent_shape(src.format, src.width, src.height, halved);
  if (!run->opt.out.empty()) {
    if (int rc = write_send_picture(run->opt.out, src, halved, frame, &s)) return rc;
  }
  s.what = send_text(src.format, s.shape, halved);
  print_send(s);
  run->sends.push_back(s);
  return 0;
}

// One replayed frame: kept, logged, and its send and stages written out.
int note_frame(Run* run, const FrameRecord& r, const std::vector<uint8_t>& frame,
               const StageImages* stages) {
  run->frames.push_back(r);
  if (run->log.is_open()) run->log.write_row(r);
  if (r.sent) {
    if (int rc = note_send(run, r, frame)) return rc;
  }
  if (stages && r.accepted) return write_stage_pictures(run->opt.out, r, *stages, &run->stages);
  return 0;
}

// The steady detector's replay: each decoded frame read in place by
// steadyDetectorFrame, a send written into its own buffer.
int replay_all_steady(Run* run) {
  int code = 0;
  SteadyDetectorQM* detector = steadyDetectorCreate(&run->settings.steady_settings, &code);
  if (!detector) return fail("steadyDetectorCreate", steadyErrorText(code), kExitInput);
  DecodedFrame frame;
  std::vector<uint8_t> out;
  const int rc = for_each_frame(&run->input, &frame, [&](int64_t i, int64_t time_ms) {
    const CameraFrameQM camera = camera_of(run->input, frame);
    out.resize(size_t(std::max(1, steadyOutSize(detector, &camera))));
    const FrameRecord r = replay_steady_frame(detector, camera, out.data(), out.size(), i, time_ms);
    return note_frame(run, r, out, nullptr);
  });
  steadyDetectorFree(detector);
  return rc;
}

// Replays every frame; returns 0, or the exit code of the first failure. A
// recording's decoded pictures go through the camera-frame entry point, read
// where the decoder left them, a send written into its own buffer; Y4M and
// raw frames through getMotionResult, halved in place as an app's would be.
int replay_all(Run* run) {
  if (run->settings.steady) return replay_all_steady(run);
  MotionDetection md = run->settings.initial;
  DecodedFrame frame;
  std::vector<uint8_t> out;
  StageImages stages;
  StageImages* want_stages = run->opt.stages ? &stages : nullptr;
  const int rc = for_each_frame(&run->input, &frame, [&](int64_t i, int64_t time_ms) {
    if (run->input.recording) {
      const CameraFrameQM camera = camera_of(run->input, frame);
      out.resize(size_t(std::max(1, getFrameOutSize(&camera, run->settings.ocr_flag))));
      const FrameRecord r = replay_camera_frame(&md, run->settings, camera, out.data(), out.size(),
                                                i, time_ms, want_stages);
      return note_frame(run, r, out, want_stages);
    }
    const FrameRecord r =
        replay_frame(&md, run->settings, run->input.source, &frame.bytes, i, time_ms, want_stages);
    return note_frame(run, r, frame.bytes, want_stages);
  });
  cvFreeImageQM(md.frame1);
  return rc;
}

// "80 frames, 80 accepted, 2 sent"
std::string summary_line(const Run& run) {
  size_t accepted = 0;
  for (const FrameRecord& r : run.frames) accepted += r.accepted;
  return std::to_string(run.frames.size()) + " frames, " + std::to_string(accepted) +
         " accepted, " + std::to_string(run.sends.size()) + " sent";
}

// With --truth: the pages that fit the frames replayed kept, the scores
// printed, for the page and the timeline. 0, or the exit code when some line
// was refused (printed, and named on the page).
int score_truth(Run* run, std::vector<std::string>* lines, std::vector<MarkedSpan>* spans) {
  if (run->opt.truth.empty()) return 0;
  const std::vector<int64_t> times = frame_times_of(run->frames);
  KeptTruth fit = fit_truth_keeping(run->truth, times);
  run->truth = fit.truth;
  run->refused.insert(run->refused.end(), fit.refused.begin(), fit.refused.end());
  const int rc = report_refused(run->opt.truth, run->refused);
  const TruthScore score = score_sends(run->truth, times, send_times_of(run->frames));
  *lines = truth_lines(run->truth, score);
  for (const std::string& line : *lines) std::printf("%s\n", line.c_str());
  *spans = marked_spans(run->truth, times, score);
  return rc;
}

// The summary line, the scores, the log closed, then the report's pages.
int finish(Run* run) {
  const Options& o = run->opt;
  const std::string summary = summary_line(*run);
  std::printf("%s\n", summary.c_str());
  for (const std::string& line : recording_lines(run->input, frame_times_of(run->frames))) {
    std::printf("%s\n", line.c_str());
    run->described.push_back(line);
  }
  std::vector<std::string> truth_text;
  std::vector<MarkedSpan> spans;
  const int truth_rc = score_truth(run, &truth_text, &spans);
  if (run->log.is_open() && !run->log.close())
    return fail(o.log, errno_text("cannot write"), kExitInput);
  if (o.out.empty()) return truth_rc;
  MarkingData marking = marking_data(o, run->input.name, run->frames, run->settings,
                                     o.truth.empty() ? nullptr : &run->truth, o.truth);
  marking.refused = run->refused;
  marking.scored = spans;
  const ReportPage page{run->input.name, run->described, summary,    "timeline.svg",
                        run->sends,      run->stages,    truth_text, marking};
  const int rc = write_report_pages(o.out, run->frames, run->settings, page, spans);
  return truth_rc != 0 ? truth_rc : rc;
}

}  // namespace

int run_replay(const Options& options) {
  Run run(options);
  int rc = open_replay_input(options, &run.input);
  KeptTruth kept;
  if (rc == 0 && !options.truth.empty()) rc = load_truth_keeping(options.truth, &kept);
  run.truth = kept.truth;
  run.refused = kept.refused;
  if (rc == 0) rc = open_outputs(&run);
  if (rc != 0) return rc;
  run.settings = replay_settings(options);
  describe(&run);
  rc = replay_all(&run);
  // What was replayed before a bad frame is still reported.
  const int report_rc = finish(&run);
  return rc != 0 ? rc : report_rc;
}

}  // namespace qm_tools
