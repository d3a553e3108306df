/*
 * Turns the scores of every clip under every setting into the closing output of a corpus run or a
 * merge. Both callers first take their settings, output folders and description lines from here,
 * gather the scored clips, then hand it all to finish_corpus. There the scores are summed per
 * setting, a sweep picks its best one, and that setting's clips and conditions are printed before
 * the report is written. Everything is joined by position: scores[k] belongs to settings[k], and
 * clips[i] to the corpus's clip i.
 */
#include "modes/corpus_finish.h"

#include <algorithm>
#include <cstdio>

#include "modes/sweep_frames.h"
#include "replay/replay_settings.h"
#include "report/corpus_report.h"
#include "report/report_files.h"
#include "report/run_description.h"
#include "sweep/sweep_grid.h"
#include "sweep/sweep_summary.h"
#include "truth/sweep_ranking.h"

namespace qm_tools {
namespace {

// One total per setting, at the setting's own index. Each clip must hold a score for every
// setting, as scores[k] is read unchecked.
std::vector<TruthScore> totals_of(const ScoredCorpus& c) {
  std::vector<TruthScore> totals;
  for (size_t k = 0; k < c.settings.size(); ++k) {
    std::vector<const TruthScore*> scores;
    for (const ClipRun& clip : c.clips) scores.push_back(&clip.scores[k]);
    totals.push_back(sum_scores(scores));
  }
  return totals;
}

size_t frames_of(const ScoredCorpus& c) {
  size_t n = 0;
  for (const ClipRun& clip : c.clips) n += clip.frames;
  return n;
}

// The first clip's frames, as the shipping lines pass them.
FrameSource first_source(const ScoredCorpus& c) {
  FrameSource source;
  // at(0) throws on an empty clip list, so the unchecked clips[0] below is reached only when a
  // clip exists.
  source.format = c.clips.at(0).format;
  source.width = c.clips[0].width;
  source.height = c.clips[0].height;
  return source;
}

// Each clip's scores under setting k, then each condition's.
std::vector<std::string> clip_lines(const ScoredCorpus& c, size_t k) {
  std::vector<std::string> lines;
  for (const ClipRun& clip : c.clips)
    lines.push_back("  " + clip.clip->name + ": " + std::to_string(clip.frames) + " frames, " +
                    std::to_string(clip.scores[k].sends) + " sent; " + score_text(clip.scores[k]));
  lines.push_back("by condition:");
  for (const ConditionGroup& g : group_by_condition(c.corpus)) {
    std::vector<const TruthScore*> scores;
    // The group's indices count the corpus's clips but are used on c.clips, so both must hold the
    // same clips in the same order; one shard's share would be misread here.
    for (size_t i : g.clips) scores.push_back(&c.clips[i].scores[k]);
    lines.push_back("  " + g.condition + " (" + std::to_string(g.clips.size()) +
                    (g.clips.size() == 1 ? " clip): " : " clips): ") +
                    score_text(sum_scores(scores)));
  }
  return lines;
}

// The results CSV: the sweep's own columns over the totals, then each
// clip's.
std::string corpus_results_csv(const Options& o, const ScoredCorpus& c,
                               const std::vector<TruthScore>& totals) {
  const std::string base = results_csv(o, o.sweep, totals);
  std::vector<std::string> names;
  for (const ClipRun& clip : c.clips) {
    std::string name = clip.clip->name;
    if (std::find(names.begin(), names.end(), name) != names.end())
      name += " (line " + std::to_string(clip.clip->line) + ")";
    names.push_back(name);
  }
  // Puts a heading in quotes only when it holds a comma or a quote, and doubles the quotes inside
  // it.
  auto field = [](const std::string& s) {
    if (s.find_first_of(",\"") == std::string::npos) return s;
    std::string q = "\"";
    for (char ch : s) q += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    return q + "\"";
  };
  std::string csv;
  size_t row = 0;
  // Row 0 is the header and row k + 1 is setting k, so row 3 reads scores[2]. Each line of base
  // must end in a newline, the last one too: without it find gives npos, and end + 1 wraps to 0
  // and starts over.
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
      // With no delay to report the cell stays empty, which keeps the column count and can't be
      // read as a delay of 0 ms.
      csv += "," + (s.has_delay ? delay_text(s.median_delay_ms) : std::string());
    }
    csv += "\n";
  }
  return csv;
}

}  // namespace

// Setting k sits at index k, the order in which scores, totals and CSV rows are later read back.
std::vector<ReplaySettings> corpus_settings(const Options& o) {
  std::vector<ReplaySettings> settings;
  if (!o.sweeping()) return {replay_settings(o)};
  for (size_t k = 0; k < o.sweep.size(); ++k)
    settings.push_back(replay_settings(setting_options(o, o.sweep, k)));
  return settings;
}

int corpus_threads(const Options& o) { return o.sweeping() ? sweep_threads(o.jobs) : 1; }

int open_corpus_outputs(const Options& o) {
  if (o.out.empty()) return 0;
  // The outer folder comes first because clips/ is made inside it.
  if (int rc = make_directory_or_fail(o.out)) return rc;
  return make_directory_or_fail(o.out + "/clips");
}

std::vector<std::string> corpus_description(const Options& o, const Corpus& corpus) {
  std::vector<std::string> described;
  std::string conditions;
  for (const ConditionGroup& g : group_by_condition(corpus))
    conditions += (conditions.empty() ? "" : ", ") + g.condition;
  const size_t n = corpus.clips.size();
  described.push_back("corpus: " + o.corpus + ", " + std::to_string(n) +
                      (n == 1 ? " clip" : " clips") + " (conditions: " + conditions + ")");
  if (o.steady) {
    SteadySettingsQM s = o.steady_settings;
    // Set on a copy, so the described settings follow the ocr flag while the options stay as
    // parsed.
    s.sendWhole = o.ocr;
    for (const std::string& line : describe_steady(s)) described.push_back(line);
  } else {
    described.push_back("detector: the exact detector, each frame through " +
                        std::string(o.explicit_thresholds ? "getMotionResultFrameThreshold"
                                                          : "getMotionResultFrame") +
                        " on the decoded frame (ocrFlag " + std::to_string(o.ocr) + ", " +
                        (o.initialise ? "initMotionDetection" : "the static values") + ")");
  }
  if (o.sweeping()) {
    // Threads beyond the number of settings aren't counted: 8 threads over 3 settings are
    // described as 3.
    const int threads = std::min(corpus_threads(o), int(o.sweep.size()));
    described.push_back("sweep: " + grid_text(o.sweep) + ", on " + std::to_string(threads) +
                        (threads == 1 ? " thread" : " threads") +
                        "; every setting over each clip in turn, each clip decoded once");
    if (o.steady) described.push_back(steady_sweep_line(o, o.sweep));
  }
  return described;
}

int finish_corpus(const Options& o, const ScoredCorpus& c) {
  const std::vector<TruthScore> totals = totals_of(c);
  const size_t frames = frames_of(c);
  std::vector<std::string> best_text;
  size_t shown = 0;
  std::string csv;
  if (o.sweeping()) {
    std::printf("%zu clips, %zu frames under %zu settings\n", c.clips.size(), frames,
                c.settings.size());
    const std::vector<size_t> best = best_settings(totals);
    // The clip lines and the closing total follow this one setting; without a sweep it stays 0,
    // the only setting there is.
    shown = best.at(0);
    best_text = best_lines(o, o.sweep, first_source(c), totals, best, 10);
    for (const std::string& line : best_text) std::printf("%s\n", line.c_str());
    std::printf("setting %zu, clip by clip:\n", shown + 1);
    csv = corpus_results_csv(o, c, totals);
    // Written before the clip lines, so a failed write ends the run without printing them.
    if (!o.results.empty()) {
      if (int rc = write_text_or_fail(o.results, csv)) return rc;
    }
  } else {
    std::printf("clip by clip:\n");
  }
  for (const std::string& line : clip_lines(c, shown)) std::printf("%s\n", line.c_str());
  std::printf("total: %zu clips, %zu frames, %d sent; %s\n", c.clips.size(), frames,
              totals[shown].sends, score_text(totals[shown]).c_str());
  if (!o.results.empty()) std::printf("results: %s\n", o.results.c_str());
  if (o.out.empty()) return 0;
  const CorpusReportInput report{
      o.corpus,  c.corpus, o.sweep, o.map, c.described,
      best_text, c.clips,  totals,  shown, c.settings,
  };
  return write_corpus_report(o.out, report, csv);
}

}  // namespace qm_tools
