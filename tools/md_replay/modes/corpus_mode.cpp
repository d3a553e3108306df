#include "modes/corpus_mode.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/exit_status.h"
#include "input/replay_input.h"
#include "modes/sweep_frames.h"
#include "replay/replay_settings.h"
#include "report/corpus_report.h"
#include "report/report_files.h"
#include "report/run_description.h"
#include "sweep/corpus.h"
#include "sweep/sweep_run.h"
#include "sweep/sweep_summary.h"
#include "truth/sweep_ranking.h"
#include "truth/truth_report.h"

namespace qm_tools {
namespace {

struct CorpusRun {
  explicit CorpusRun(const Options& o) : opt(o) {}
  const Options& opt;
  Corpus corpus;
  std::vector<ReplaySettings> settings;  // one, or the sweep's every setting
  int threads = 1;
  std::vector<ClipRun> clips;
  std::vector<std::string> described;
  FrameSource first_source;  // the first clip's, for the shipping lines
};

int load_corpus(CorpusRun* c) {
  std::vector<char> text;
  std::string error;
  if (!read_whole_file(c->opt.corpus, &text, &error) ||
      !parse_corpus(text.data(), text.size(), folder_of(c->opt.corpus), &c->corpus, &error))
    return fail(c->opt.corpus, error, kExitInput);
  return 0;
}

void set_up(CorpusRun* c) {
  const Options& o = c->opt;
  if (o.sweeping()) {
    for (size_t k = 0; k < o.sweep.size(); ++k)
      c->settings.push_back(replay_settings(setting_options(o, o.sweep, k)));
  } else {
    c->settings.push_back(replay_settings(o));
  }
  c->threads = o.sweeping() ? sweep_threads(o.jobs) : 1;
}

int open_outputs(const Options& o) {
  if (o.out.empty()) return 0;
  if (int rc = make_directory_or_fail(o.out)) return rc;
  return make_directory_or_fail(o.out + "/clips");
}

// What runs, before the first clip: the corpus, the detector, the sweep.
void describe(CorpusRun* c) {
  const Options& o = c->opt;
  std::string conditions;
  for (const ConditionGroup& g : group_by_condition(c->corpus))
    conditions += (conditions.empty() ? "" : ", ") + g.condition;
  const size_t n = c->corpus.clips.size();
  c->described.push_back("corpus: " + o.corpus + ", " + std::to_string(n) +
                         (n == 1 ? " clip" : " clips") + " (conditions: " + conditions + ")");
  if (o.steady) {
    SteadySettingsQM s = o.steady_settings;
    s.sendWhole = o.ocr;
    for (const std::string& line : describe_steady(s)) c->described.push_back(line);
  } else {
    c->described.push_back("detector: the exact detector, each frame through " +
                           std::string(o.explicit_thresholds ? "getMotionResultFrameThreshold"
                                                             : "getMotionResultFrame") +
                           " on the decoded frame (ocrFlag " + std::to_string(o.ocr) + ", " +
                           (o.initialise ? "initMotionDetection" : "the static values") + ")");
  }
  if (o.sweeping()) {
    const int threads = std::min(c->threads, int(o.sweep.size()));
    c->described.push_back("sweep: " + grid_text(o.sweep) + ", on " + std::to_string(threads) +
                           (threads == 1 ? " thread" : " threads") +
                           "; every setting over each clip in turn, each clip decoded once");
    if (o.steady) c->described.push_back(steady_sweep_line(o, o.sweep));
  }
  for (const std::string& line : c->described) std::printf("%s\n", line.c_str());
}

// One clip: opened, its pages read, every setting run over its frames,
// each scored; its records kept for the report.
int replay_clip(CorpusRun* c, const CorpusClip& clip) {
  // The input the flags choose, with the clip and its times from the file.
  InputChoice choice = c->opt;
  choice.input = clip.clip;
  choice.timestamps = clip.timestamps;
  ReplayInput input;
  if (int rc = open_replay_input(choice, &input)) return rc;
  ClipRun run;
  run.clip = &clip;
  if (int rc = load_truth(clip.truth, &run.truth)) return rc;
  if (c->clips.empty()) c->first_source = input.source;
  SweepRun sweep(c->settings, c->threads, !c->opt.out.empty(), {});
  for (const SettingRun& r : sweep.settings())
    if (!r.error.empty()) return fail("steadyDetectorCreate", r.error, kExitInput);
  const int replay_rc = replay_through(&input, &sweep, &run.times);
  // A recording's rotation and frame intervals, for the clip's line.
  std::vector<std::string> notes = recording_lines(input, run.times);
  if (!input.source.rotation.empty()) notes.insert(notes.begin(), input.source.rotation);
  for (const std::string& note : notes) {
    c->described.push_back(clip.name + ": " + note);
    std::printf("%s\n", c->described.back().c_str());
  }
  if (replay_rc) return replay_rc;
  if (int rc = check_truth_against(clip.truth, run.truth, run.times)) return rc;
  for (SettingRun& r : sweep.settings()) {
    run.scores.push_back(score_sends(run.truth, run.times, send_times_of(r.sends)));
    if (!c->opt.out.empty()) run.records.push_back(std::move(r.frames));
  }
  c->clips.push_back(std::move(run));
  return 0;
}

std::vector<TruthScore> totals_of(const CorpusRun& c) {
  std::vector<TruthScore> totals;
  for (size_t k = 0; k < c.settings.size(); ++k) {
    std::vector<const TruthScore*> scores;
    for (const ClipRun& clip : c.clips) scores.push_back(&clip.scores[k]);
    totals.push_back(sum_scores(scores));
  }
  return totals;
}

size_t frames_of(const CorpusRun& c) {
  size_t n = 0;
  for (const ClipRun& clip : c.clips) n += clip.times.size();
  return n;
}

// Each clip's scores under setting k, then each condition's.
std::vector<std::string> clip_lines(const CorpusRun& c, size_t k) {
  std::vector<std::string> lines;
  for (const ClipRun& clip : c.clips)
    lines.push_back("  " + clip.clip->name + ": " + std::to_string(clip.times.size()) +
                    " frames, " + std::to_string(clip.scores[k].sends) + " sent; " +
                    score_text(clip.scores[k]));
  lines.push_back("by condition:");
  for (const ConditionGroup& g : group_by_condition(c.corpus)) {
    std::vector<const TruthScore*> scores;
    for (size_t i : g.clips) scores.push_back(&c.clips[i].scores[k]);
    lines.push_back("  " + g.condition + " (" + std::to_string(g.clips.size()) +
                    (g.clips.size() == 1 ? " clip): " : " clips): ") +
                    score_text(sum_scores(scores)));
  }
  return lines;
}

// The results CSV: the sweep's own columns over the totals, then each
// clip's.
std::string corpus_results_csv(const CorpusRun& c, const std::vector<TruthScore>& totals) {
  const std::string base = results_csv(c.opt, c.opt.sweep, totals);
  std::vector<std::string> names;
  for (const ClipRun& clip : c.clips) {
    std::string name = clip.clip->name;
    if (std::find(names.begin(), names.end(), name) != names.end())
      name += " (line " + std::to_string(clip.clip->line) + ")";
    names.push_back(name);
  }
  auto field = [](const std::string& s) {
    if (s.find_first_of(",\"") == std::string::npos) return s;
    std::string q = "\"";
    for (char ch : s) q += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    return q + "\"";
  };
  std::string csv;
  size_t row = 0;
  for (size_t start = 0; start < base.size(); ++row) {
    const size_t end = base.find('\n', start);
    csv += base.substr(start, end - start);
    start = end + 1;
    for (size_t i = 0; i < c.clips.size(); ++i) {
      if (row == 0) {
        for (const char* col :
             {"sends", "caught", "missed", "duplicates", "false_sends", "median_delay_ms"})
          csv += "," + field(names[i] + ":" + col);
        continue;
      }
      const TruthScore& s = c.clips[i].scores[row - 1];
      for (int n : {s.sends, s.caught, s.missed, s.duplicates, s.false_sends})
        csv += "," + std::to_string(n);
      csv += "," + (s.has_delay ? delay_text(s.median_delay_ms) : std::string());
    }
    csv += "\n";
  }
  return csv;
}

int finish(CorpusRun* c) {
  const Options& o = c->opt;
  const std::vector<TruthScore> totals = totals_of(*c);
  const size_t frames = frames_of(*c);
  std::vector<std::string> best_text;
  size_t shown = 0;
  std::string csv;
  if (o.sweeping()) {
    std::printf("%zu clips, %zu frames under %zu settings\n", c->clips.size(), frames,
                c->settings.size());
    const std::vector<size_t> best = best_settings(totals);
    shown = best.at(0);
    best_text = best_lines(o, o.sweep, c->first_source, totals, best, 10);
    for (const std::string& line : best_text) std::printf("%s\n", line.c_str());
    std::printf("setting %zu, clip by clip:\n", shown + 1);
    csv = corpus_results_csv(*c, totals);
    if (!o.results.empty()) {
      if (int rc = write_text_or_fail(o.results, csv)) return rc;
    }
  } else {
    std::printf("clip by clip:\n");
  }
  for (const std::string& line : clip_lines(*c, shown)) std::printf("%s\n", line.c_str());
  std::printf("total: %zu clips, %zu frames, %d sent; %s\n", c->clips.size(), frames,
              totals[shown].sends, score_text(totals[shown]).c_str());
  if (!o.results.empty()) std::printf("results: %s\n", o.results.c_str());
  if (o.out.empty()) return 0;
  const CorpusReportInput report{
      o.corpus,  c->corpus, o.sweep, o.map, c->described,
      best_text, c->clips,  totals,  shown, c->settings,
  };
  return write_corpus_report(o.out, report, csv);
}

}  // namespace

int run_corpus(const Options& options) {
  CorpusRun c(options);
  if (int rc = load_corpus(&c)) return rc;
  set_up(&c);
  if (int rc = open_outputs(options)) return rc;
  describe(&c);
  for (const CorpusClip& clip : c.corpus.clips) {
    if (int rc = replay_clip(&c, clip)) return rc;
  }
  return finish(&c);
}

}  // namespace qm_tools
