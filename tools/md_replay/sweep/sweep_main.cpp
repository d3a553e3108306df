/*
 * Runs a sweep from the parsed options to the exit status: many detector settings replayed over
 * one decoding of the input, then scored against the marked pages. run_sweep carries one Sweep
 * through opening, set-up, replay and finishing, and each step fills fields that later ones read,
 * so their order is fixed. replay_through feeds the frames to SweepRun and collects their times,
 * which the scoring needs. Steps return 0 or an exit code, and a failed set-up ends the sweep
 * before any setting has run.
 */
#include "sweep/sweep_main.h"

#include <sched.h>

#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cli/exit_status.h"
#include "cli/progress.h"
#include "input/replay_input.h"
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
  // k counts from 0 and the names from 1: prefix "setting" and ext "csv" give setting-0001.csv for
  // k = 0 and setting-10000.csv for k = 9999.
  char name[64];
  std::snprintf(name, sizeof name, "%s-%04zu.%s", prefix, k + 1, ext);
  return dir + "/" + name;
}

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

// logs stays empty without --log and otherwise holds one path per setting, since SweepRun indexes
// it by setting. Creating the SweepRun makes the detectors and writes the log headers; failures
// are kept per setting, and the first in setting order is reported here.
int set_up(Sweep* s) {
  const Options& o = s->opt;
  std::vector<ReplaySettings> settings;
  std::vector<std::string> logs;
  for (size_t k = 0; k < o.sweep.size(); ++k) {
    settings.push_back(replay_settings(setting_options(o, o.sweep, k)));
    if (!o.log.empty()) logs.push_back(numbered(o.log, "setting", k, "csv"));
  }
  s->threads = sweep_threads(o);
  s->run.reset(new SweepRun(settings, s->threads, !o.out.empty(), logs));
  for (const SettingRun& r : s->run->settings()) {
    if (!r.error.empty()) return fail("steadyDetectorCreate", r.error, kExitInput);
    if (!r.log_error.empty()) return fail(r.log_path, r.log_error, kExitInput);
  }
  return 0;
}

void describe(Sweep* s) {
  const Options& o = s->opt;
  const std::vector<std::string> base =
      describe_run(o, s->input.name, s->input.source, QM_MOTION_STATIC_DEFAULTS);
  // Setting 0 speaks for the whole grid: each setting sweeps the same names, so the same switches
  // come on with it.
  const bool thresholds = setting_options(o, o.sweep, 0).explicit_thresholds;
  const bool init = setting_options(o, o.sweep, 0).initialise;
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
  // Index 3 is the line on what each setting runs, so it is replaced before the rotation line goes
  // in at index 2 and moves it to 4.
  if (o.steady) s->described[3] = steady_sweep_line(o);
  if (!s->input.source.rotation.empty())
    s->described.insert(s->described.begin() + 2, s->input.source.rotation);
  for (const std::string& line : s->described) std::printf("%s\n", line.c_str());
}

// Settings and frames done, on the progress line.
std::string progress_text(int64_t frames, size_t settings) {
  char text[120];
  std::snprintf(text, sizeof text, "%zu settings, frame %lld: %lld setting-frames done   ",
                settings, static_cast<long long>(frames),
                static_cast<long long>(frames) * static_cast<long long>(settings));
  return text;
}

int replay_all(Sweep* s) { return replay_through(&s->input, s->run.get(), &s->times); }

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
  // Rows still in memory go out before the truth check, so the logs are written even when that
  // check ends the sweep.
  if (!s->run->close_logs(&error)) return fail("--log", error, kExitInput);
  if (int rc = check_truth_against(o.truth, s->truth, s->times)) return rc;
  const std::vector<TruthScore> scores = score_all(*s);
  const std::string csv = results_csv(o, scores);
  if (!o.results.empty()) {
    if (int rc = write_text_or_fail(o.results, csv)) return rc;
  }
  const std::vector<size_t> best = best_settings(scores);
  const std::vector<std::string> lines = best_lines(o, s->input.source, scores, best, 10);
  for (const std::string& line : lines) std::printf("%s\n", line.c_str());
  if (!o.results.empty()) std::printf("results: %s\n", o.results.c_str());
  if (o.out.empty()) return 0;
  SweepReportInput report{s->input.name, s->described, lines, s->truth,
                          s->times,      scores,       best,  s->run->settings()};
  return write_sweep_report(o, report, csv);
}

}  // namespace

int sweep_threads(const Options& o) {
  if (o.jobs) return o.jobs;
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
  const unsigned cpus = std::thread::hardware_concurrency();
  return cpus ? int(cpus) : 1;
}

int replay_through(ReplayInput* input, SweepRun* run, std::vector<int64_t>* times) {
  FrameSource& source = input->source;
  // The two buffers take turns: while the settings read frames[cur], the next frame is decoded
  // into the other. With cur 0 the read goes into frames[1], and the loop step then makes cur 1.
  DecodedFrame frames[2];
  Progress progress;
  std::string error;
  int rc = 0;
  int cur = 0;
  ReadStatus st = next_frame(input, &frames[cur], &error);
  for (int64_t i = 0; st == ReadStatus::kFrame; ++i, cur = 1 - cur) {
    int64_t time_ms = 0;
    // Leaves before start_frame, so no thread is working on a frame when the buffers go out of
    // scope.
    if ((rc = frame_time(*input, i, frames[cur], &time_ms)) != 0) break;
    times->push_back(time_ms);
    run->start_frame(camera_of(*input, frames[cur]), i, time_ms);
    st = next_frame(input, &frames[1 - cur], &error);
    // Has to return before cur flips, because the next read overwrites the buffer the settings are
    // using. It also runs when the read ahead hit the end or an error, so the current frame is
    // still completed.
    run->finish_frame();
    if (progress.due()) progress.show(progress_text(i + 1, run->settings().size()));
  }
  progress.clear();
  if (rc == 0 && st == ReadStatus::kError) rc = fail(input->name, error, kExitInput);
  if (rc == 0 && times->empty() && source.frames_read == 0 && !source.y4m)
    rc = fail(input->name, "empty input: no frames", kExitInput);
  return rc;
}

int run_sweep(const Options& options) {
  Sweep s(options);
  int rc = open_replay_input(options, &s.input);
  if (rc == 0) rc = load_truth(options.truth, &s.truth);
  // Comes before set_up, whose SweepRun writes the log headers into the directory made here.
  if (rc == 0) rc = open_outputs(&s);
  if (rc == 0) rc = set_up(&s);
  if (rc != 0) return rc;
  describe(&s);
  rc = replay_all(&s);
  // finish runs even after a failed replay, so the frames replayed until then are still logged and
  // scored; the replay's exit code wins over finish's.
  const int report_rc = finish(&s);
  return rc != 0 ? rc : report_rc;
}

}  // namespace qm_tools
