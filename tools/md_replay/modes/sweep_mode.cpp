/*
 * Replays one input under a grid of settings and ranks them against the marked pages. A single
 * Sweep carries the state from step to step: the input and truth are loaded first, set_up builds
 * the run from the options, describe prints the heading lines, replay_all fills the frame times,
 * and finish turns times and sends into scores, CSV and report. Settings, logs and scores share
 * one order, so an index k means the same setting in each.
 */
#include "modes/sweep_mode.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/exit_status.h"
#include "input/replay_input.h"
#include "modes/sweep_frames.h"
#include "replay/replay_settings.h"
#include "report/report_files.h"
#include "report/run_description.h"
#include "report/sweep_report.h"
#include "sweep/sweep_run.h"
#include "sweep/sweep_summary.h"
#include "truth/sweep_ranking.h"
#include "truth/truth_report.h"

namespace qm_tools {
namespace {

// Holds the caller's options by reference, so they must outlive it. run stays null until set_up,
// and describe, replay_all and finish come after that.
struct Sweep {
  explicit Sweep(const Options& o) : opt(o) {}
  const Options& opt;
  ReplayInput input;
  Truth truth;
  int threads = 1;
  std::unique_ptr<SweepRun> run;
  std::vector<int64_t> times;  // every frame's, by index
  std::vector<std::string> described;
};

// "DIR/setting-0001.csv", numbered from 1 in at least four digits.
std::string numbered(const std::string& dir, const char* prefix, size_t k, const char* ext) {
  char name[64];
  std::snprintf(name, sizeof name, "%s-%04zu.%s", prefix, k + 1, ext);
  return dir + "/" + name;
}

// Runs before any frame is replayed, so a directory that can't be made ends the sweep early. The
// out directory comes before the settings directory inside it.
int open_outputs(Sweep* s) {
  const Options& o = s->opt;
  if (!o.out.empty()) {
    if (int rc = make_directory_or_fail(o.out)) return rc;
    if (int rc = make_directory_or_fail(o.out + "/settings")) return rc;
  }
  if (!o.log.empty()) {
    if (int rc = make_directory_or_fail(o.log)) return rc;
  }
  return 0;
}

int set_up(Sweep* s) {
  const Options& o = s->opt;
  std::vector<ReplaySettings> settings;
  std::vector<std::string> logs;
  // Log k belongs to setting k: k = 0 gives setting-0001.csv. Without --log the list stays empty.
  for (size_t k = 0; k < o.sweep.size(); ++k) {
    settings.push_back(replay_settings(setting_options(o, o.sweep, k)));
    if (!o.log.empty()) logs.push_back(numbered(o.log, "setting", k, "csv"));
  }
  s->threads = sweep_threads(o.jobs);
  s->run.reset(new SweepRun(settings, s->threads, !o.out.empty(), logs));
  // Errors are kept per setting while the run is built; the first one found here ends the sweep.
  for (const SettingRun& r : s->run->settings()) {
    if (!r.error.empty()) return fail("steadyDetectorCreate", r.error, kExitInput);
    if (!r.log_error.empty()) return fail(r.log_path, r.log_error, kExitInput);
  }
  return 0;
}

void describe(Sweep* s) {
  const Options& o = s->opt;
  const std::vector<std::string> base = describe_run(s->input, o, QM_MOTION_STATIC_DEFAULTS);
  // Setting 0 speaks for the whole grid on whether thresholds are explicit and the record is
  // initialised.
  const bool thresholds = setting_options(o, o.sweep, 0).explicit_thresholds;
  const bool init = setting_options(o, o.sweep, 0).initialise;
  // More threads than settings are not claimed: 8 threads over 3 settings read as 3.
  const int threads = std::min(s->threads, int(o.sweep.size()));
  s->described = {
      base[0],
      base[1],
      "sweep: " + grid_text(o.sweep) + ", on " + std::to_string(threads) +
          (threads == 1 ? " thread" : " threads"),
      std::string("each setting: its own record (") +
          (init ? "initMotionDetection" : "the static values") + "), each frame through " +
          (thresholds ? "getMotionResultFrameThreshold" : "getMotionResultFrame") +
          " on the one decoded frame (ocrFlag " + std::to_string(o.ocr) + ")",
      "truth: " + o.truth + ", " + std::to_string(s->truth.pages.size()) + " pages",
  };
  // Replaces the "each setting" line by its index, so it must come before the rotation line is
  // inserted at 2, which moves that line to 4.
  if (o.steady) s->described[3] = steady_sweep_line(o, o.sweep);
  if (!s->input.source.rotation.empty())
    s->described.insert(s->described.begin() + 2, s->input.source.rotation);
  for (const std::string& line : s->described) std::printf("%s\n", line.c_str());
}

int replay_all(Sweep* s) { return replay_through(&s->input, s->run.get(), &s->times); }

// Scores are pushed in the run's order of settings, which the results and the ranking rely on.
std::vector<TruthScore> score_all(const Sweep& s) {
  std::vector<TruthScore> scores;
  for (const SettingRun& r : s.run->settings())
    scores.push_back(score_sends(s.truth, s.times, send_times_of(r.sends)));
  return scores;
}

// The logs closed, the scores, the results CSV, the best on standard output,
// the report.
int finish(Sweep* s) {
  const Options& o = s->opt;
  std::printf("%zu frames under %zu settings\n", s->times.size(), s->run->settings().size());
  for (const std::string& line : recording_lines(s->input, s->times)) {
    std::printf("%s\n", line.c_str());
    s->described.push_back(line);
  }
  std::string error;
  // Closing can fail too, and then the sweep ends before any score or results file is made.
  if (!s->run->close_logs(&error)) return fail("--log", error, kExitInput);
  if (int rc = check_truth_against(o.truth, s->truth, s->times)) return rc;
  const std::vector<TruthScore> scores = score_all(*s);
  // Built once, so the results file and the report get the same text.
  const std::string csv = results_csv(o, o.sweep, scores);
  if (!o.results.empty()) {
    if (int rc = write_text_or_fail(o.results, csv)) return rc;
  }
  const std::vector<size_t> best = best_settings(scores);
  const std::vector<std::string> lines = best_lines(o, o.sweep, s->input.source, scores, best, 10);
  for (const std::string& line : lines) std::printf("%s\n", line.c_str());
  if (!o.results.empty()) std::printf("results: %s\n", o.results.c_str());
  // Without --out there is no report, and the results file and the printed lines are the whole
  // outcome.
  if (o.out.empty()) return 0;
  const SweepReportInput report{
      o.sweep,  o.map,    s->input.name, s->described, lines,
      s->truth, s->times, scores,        best,         s->run->settings(),
  };
  return write_sweep_report(o.out, report, csv);
}

}  // namespace

int run_sweep(const Options& options) {
  Sweep s(options);
  int rc = open_replay_input(options, &s.input);
  if (rc == 0) rc = load_truth(options.truth, &s.truth);
  if (rc == 0) rc = open_outputs(&s);
  if (rc == 0) rc = set_up(&s);
  // Nothing is described or replayed unless all four steps gave 0.
  if (rc != 0) return rc;
  describe(&s);
  rc = replay_all(&s);
  // Runs even when the replay stopped early, so the frames read until then are still scored; the
  // replay's exit code wins over this one.
  const int report_rc = finish(&s);
  return rc != 0 ? rc : report_rc;
}

}  // namespace qm_tools
