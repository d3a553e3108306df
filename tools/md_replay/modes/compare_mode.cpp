#include "modes/compare_mode.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "base/exit_status.h"
#include "input/bundled_clips.h"
#include "input/replay_input.h"
#include "modes/frame_loop.h"
#include "replay/replay.h"
#include "replay/replay_settings.h"
#include "replay/send_log.h"
#include "report/report_files.h"
#include "report/run_description.h"
#include "report/side_by_side.h"
#include "report/steady_notes.h"
#include "report/steady_timeline_svg.h"
#include "truth/send_verdict.h"
#include "truth/truth_report.h"

namespace qm_tools {
namespace {

// One detector's replay of a clip.
struct Side {
  Side(const char* n, const char* h) : name(n), heading(h) {}
  const char* name;     // "exact" or "steady": its folder and its ids on the page
  const char* heading;  // "Exact detector"
  ReplaySettings settings;
  std::vector<std::string> described;  // its own lines, after the input's
  std::vector<FrameRecord> frames;
  std::vector<SendRecord> sends;
  std::vector<uint8_t> out;  // the buffer its sends are written into
  std::string dir;           // OUT/CLIP/NAME, where its sent frames go; "" without --out
};

// A clip to compare: where its frames come from and its marked pages.
struct ClipChoice {
  std::string id;  // its folder under --out: the bundled clip's name, or "input"
  InputChoice input;
  std::string truth_path;                // --truth, or ""
  const BundledClip* bundled = nullptr;  // without --truth: the clip's own pages
};

struct ClipRun {
  ClipRun(const Options& o, const ClipChoice& c) : opt(o), choice(c) {}
  const Options& opt;
  const ClipChoice& choice;
  ReplayInput input;
  std::vector<std::string> described;  // the input and its timing
  bool marked = false;                 // it has marked pages
  KeptTruth kept;                      // those pages as read
  Side exact{"exact", "Exact detector"}, steady{"steady", "Steady detector"};
};

// INPUT or --clip: that one; neither: every bundled clip with its pages.
std::vector<ClipChoice> clips_to_compare(const Options& o) {
  ClipChoice one;
  one.input = o;
  one.truth_path = o.truth;
  if (!o.input.empty() || o.clip_given) {
    one.id = o.input.empty() ? o.clip : "input";
    if (o.input.empty() && o.truth.empty()) one.bundled = find_bundled_clip(o.clip);
    return {one};
  }
  std::vector<ClipChoice> clips;
  for (const BundledClip& b : bundled_clips()) {
    ClipChoice c = one;
    c.id = c.input.clip = b.name;
    c.bundled = &b;
    clips.push_back(c);
  }
  return clips;
}

// The marked pages: --truth, or the bundled clip's own.
int read_marks(ClipRun* run) {
  const ClipChoice& c = run->choice;
  if (!c.truth_path.empty()) {
    run->marked = true;
    return load_truth_keeping(c.truth_path, &run->kept);
  }
  if (!c.bundled) return 0;
  const std::string text = clip_truth_text(*c.bundled);
  run->kept = parse_truth_keeping(text.data(), text.size());
  run->marked = true;
  return 0;
}

// What messages call the marked pages.
std::string marks_name(const ClipChoice& c) {
  return c.truth_path.empty() ? std::string(c.bundled->name) + ".truth" : c.truth_path;
}

// Each detector set up by its own flags; the lines both give alike describe
// the input, the rest each detector.
void set_up(ClipRun* run) {
  DetectorFlags exact = run->opt, steady = run->opt;
  exact.steady = false;
  steady.steady = true;
  run->exact.settings = replay_settings(exact);
  run->steady.settings = replay_settings(steady);
  const std::vector<std::string> e = describe_run(run->input, exact, run->exact.settings.initial);
  const std::vector<std::string> s = describe_run(run->input, steady, run->steady.settings.initial);
  size_t common = 0;
  while (common < e.size() && common < s.size() && e[common] == s[common]) ++common;
  run->described.assign(e.begin(), e.begin() + std::ptrdiff_t(common));
  for (size_t i = common; i < e.size(); ++i)
    run->exact.described.push_back("exact detector: " + e[i]);
  run->steady.described.assign(s.begin() + std::ptrdiff_t(common), s.end());
}

int open_outputs(ClipRun* run) {
  if (run->opt.out.empty()) return 0;
  for (Side* side : {&run->exact, &run->steady}) {
    side->dir = run->opt.out + "/" + run->choice.id + "/" + side->name;
    if (int rc = make_report_dirs(side->dir, false)) return rc;
  }
  return 0;
}

// A replayed frame kept, and a send's picture written.
int note_frame(const ClipRun& run, Side* side, const FrameRecord& r,
               const std::vector<uint8_t>& frame) {
  side->frames.push_back(r);
  if (!r.sent) return 0;
  const FrameSource& src = run.input.source;
  const bool halved = !run.opt.ocr;
  SendRecord s;
  s.index = r.index;
  s.time_ms = r.time_ms;
  s.shape = sent_shape(src.format, src.width, src.height, halved);
  if (!side->dir.empty()) {
    if (int rc = write_send_picture(side->dir, src, halved, frame, &s)) return rc;
  }
  s.what = send_text(src.format, s.shape, halved);
  side->sends.push_back(s);
  return 0;
}

// The steady detector's turn at a frame: read in place, a send written into
// its own buffer.
int steady_turn(ClipRun* run, SteadyDetectorQM* detector, const DecodedFrame& frame, int64_t i,
                int64_t time_ms) {
  Side& side = run->steady;
  const CameraFrameQM camera = camera_of(run->input, frame);
  side.out.resize(size_t(std::max(1, steadyOutSize(detector, &camera))));
  const FrameRecord r =
      replay_steady_frame(detector, camera, side.out.data(), side.out.size(), i, time_ms);
  return note_frame(*run, &side, r, side.out);
}

// The exact detector's turn, as a plain replay takes it: a recording's
// picture read in place through the camera-frame entry point, a Y4M or raw
// frame through getMotionResult, which halves a send in place.
int exact_turn(ClipRun* run, MotionDetection* md, DecodedFrame* frame, int64_t i, int64_t time_ms) {
  Side& side = run->exact;
  if (run->input.recording) {
    const CameraFrameQM camera = camera_of(run->input, *frame);
    side.out.resize(size_t(std::max(1, getFrameOutSize(&camera, side.settings.ocr_flag))));
    const FrameRecord r = replay_camera_frame(md, side.settings, camera, side.out.data(),
                                              side.out.size(), i, time_ms);
    return note_frame(*run, &side, r, side.out);
  }
  const FrameRecord r =
      replay_frame(md, side.settings, run->input.source, &frame->bytes, i, time_ms, nullptr);
  return note_frame(*run, &side, r, frame->bytes);
}

// Every frame through both detectors, the steady one first: the exact one's
// send of a Y4M or raw frame halves the frame in place.
int replay_both(ClipRun* run) {
  int code = 0;
  SteadyDetectorQM* steady = steadyDetectorCreate(&run->steady.settings.steady_settings, &code);
  if (!steady) return fail("steadyDetectorCreate", steadyErrorText(code), kExitInput);
  MotionDetection md = run->exact.settings.initial;
  DecodedFrame frame;
  const int rc = for_each_frame(&run->input, &frame, [&](int64_t i, int64_t time_ms) {
    const int steady_rc = steady_turn(run, steady, frame, i, time_ms);
    return steady_rc != 0 ? steady_rc : exact_turn(run, &md, &frame, i, time_ms);
  });
  steadyDetectorFree(steady);
  cvFreeImageQM(md.frame1);
  return rc;
}

// "80 frames, 80 accepted, 2 sent"
std::string summary_line(const Side& side) {
  size_t accepted = 0;
  for (const FrameRecord& r : side.frames) accepted += r.accepted;
  return std::to_string(side.frames.size()) + " frames, " + std::to_string(accepted) +
         " accepted, " + std::to_string(side.sends.size()) + " sent";
}

// The steady detector's notes: what it held back, and a send outside every
// marked page that came before anything moved is of the page in view from
// the first frame, which the exact detector never sends and marks often
// leave out.
void steady_notes(const Side& side, const std::vector<SendVerdict>& verdicts, DetectorSide* d) {
  for (const HeldStretch& s : held_stretches(side.frames))
    d->held.push_back({s, held_text(s, side.settings.steady_settings)});
  const int64_t moved = first_move(side.frames);
  for (size_t k = 0; k < verdicts.size() && k < d->sends.size(); ++k)
    if (verdicts[k].kind == SendKind::kFalse && d->sends[k].send.index < moved)
      d->sends[k].verdict += ": the page in view from the first frame, sent before anything moved";
}

// A detector's part of the page: its summary, its scores against the pages
// kept, its timeline (written under --out) and its sends.
int side_of(const ClipRun& run, const Side& side, const Truth& truth, DetectorSide* d) {
  const std::vector<int64_t> times = frame_times_of(side.frames);
  const std::vector<SendTime> sent = send_times_of(side.frames);
  d->name = side.name;
  d->heading = side.heading;
  d->summary = summary_line(side);
  d->scored = run.marked;
  std::vector<MarkedSpan> spans;
  std::vector<SendVerdict> verdicts;
  if (run.marked) {
    d->score = score_sends(truth, times, sent);
    d->truth = truth_lines(truth, d->score);
    spans = marked_spans(truth, times, d->score);
    verdicts = send_verdicts(truth, d->score, sent);
  }
  const std::string folder = run.choice.id + "/";
  for (size_t k = 0; k < side.sends.size(); ++k) {
    ComparedSend s{side.sends[k], k < verdicts.size() ? verdict_text(verdicts[k]) : ""};
    if (!s.send.png.empty()) s.send.png = folder + side.name + "/" + s.send.png;
    d->sends.push_back(s);
  }
  if (side.settings.steady) steady_notes(side, verdicts, d);
  d->geometry = replay_timeline_geometry(side.frames, side.settings);
  d->timeline = folder + side.name + ".svg";
  if (run.opt.out.empty()) return 0;
  const std::string title =
      run.input.name + ": the " + (side.settings.steady ? "steady" : "exact") + " detector";
  return write_text_or_fail(run.opt.out + "/" + d->timeline,
                            replay_timeline_svg(side.frames, side.settings, title, spans));
}

void print_side(const DetectorSide& d) {
  std::string frames;
  for (const ComparedSend& s : d.sends)
    frames += (frames.empty() ? " (frames " : ", ") + std::to_string(s.send.index);
  std::printf("%s detector: %s%s\n", d.name.c_str(), d.summary.c_str(),
              frames.empty() ? "" : (frames + ")").c_str());
  if (!d.truth.empty()) std::printf("  %s\n", d.truth[0].c_str());
  for (const ShownStretch& s : d.held) std::printf("  held back: %s\n", s.text.c_str());
}

// Replays one clip through both detectors into its part of the page.
// Returns the exit status; what was replayed before a bad frame is still
// scored and shown.
int compare_clip(const Options& o, const ClipChoice& choice, ComparedClip* clip,
                 std::vector<std::string>* settings) {
  ClipRun run(o, choice);
  int rc = open_replay_input(choice.input, &run.input);
  if (rc == 0) rc = read_marks(&run);
  if (rc == 0) rc = open_outputs(&run);
  if (rc != 0) return rc;
  set_up(&run);
  for (const std::string& line : run.described) std::printf("%s\n", line.c_str());
  rc = replay_both(&run);
  KeptTruth fit = fit_truth_keeping(run.kept.truth, frame_times_of(run.exact.frames));
  fit.refused.insert(fit.refused.begin(), run.kept.refused.begin(), run.kept.refused.end());
  const int marks_rc = run.marked ? report_refused(marks_name(choice), fit.refused) : 0;
  clip->id = choice.id;
  clip->title = run.input.name;
  clip->described = run.described;
  for (const std::vector<std::string>* lines : {&run.exact.described, &run.steady.described})
    for (const std::string& line : *lines)
      if (std::find(settings->begin(), settings->end(), line) == settings->end())
        settings->push_back(line);
  int side_rc = side_of(run, run.exact, fit.truth, &clip->exact);
  if (side_rc == 0) side_rc = side_of(run, run.steady, fit.truth, &clip->steady);
  print_side(clip->exact);
  print_side(clip->steady);
  return rc != 0 ? rc : marks_rc != 0 ? marks_rc : side_rc;
}

}  // namespace

int run_compare(const Options& options) {
  const std::vector<ClipChoice> choices = clips_to_compare(options);
  ComparisonPage page;
  page.bundled = std::all_of(choices.begin(), choices.end(),
                             [](const ClipChoice& c) { return c.bundled != nullptr; });
  int rc = 0;
  for (const ClipChoice& choice : choices) {
    ComparedClip clip;
    const int clip_rc = compare_clip(options, choice, &clip, &page.settings);
    if (!clip.id.empty()) page.clips.push_back(clip);
    if (rc == 0) rc = clip_rc;
  }
  if (options.out.empty() || page.clips.empty()) return rc;
  const int page_rc = write_text_or_fail(options.out + "/index.html", side_by_side_html(page));
  if (page_rc == 0) std::printf("report: %s/index.html\n", options.out.c_str());
  return rc != 0 ? rc : page_rc;
}

}  // namespace qm_tools
