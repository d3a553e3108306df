#include "modes/corpus_mode.h"

#include <cstdio>
#include <string>
#include <vector>

#include "base/exit_status.h"
#include "input/replay_input.h"
#include "modes/corpus_finish.h"
#include "modes/sweep_frames.h"
#include "report/report_files.h"
#include "sweep/corpus.h"
#include "sweep/partial_result.h"
#include "sweep/sweep_run.h"
#include "truth/truth_report.h"

namespace qm_tools {
namespace {

struct CorpusRun {
  explicit CorpusRun(const Options& o) : opt(o) {}
  const Options& opt;
  std::vector<char> text;  // the corpus file's bytes
  Corpus corpus;
  std::vector<ReplaySettings> settings;  // one, or the sweep's every setting
  int threads = 1;
  std::vector<ClipRun> clips;
  std::vector<std::string> described;
};

int load_corpus(CorpusRun* c) {
  std::string error;
  if (!read_whole_file(c->opt.corpus, &c->text, &error) ||
      !parse_corpus(c->text.data(), c->text.size(), folder_of(c->opt.corpus), &c->corpus, &error))
    return fail(c->opt.corpus, error, kExitInput);
  return 0;
}

// The per-frame records are kept for the report's timelines, or for the
// partial result that a merge's report draws them from.
bool keeps_records(const Options& o) { return !o.out.empty() || o.records; }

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
  run.format = input.source.format;
  run.width = input.source.width;
  run.height = input.source.height;
  SweepRun sweep(c->settings, c->threads, keeps_records(c->opt), {});
  for (const SettingRun& r : sweep.settings())
    if (!r.error.empty()) return fail("steadyDetectorCreate", r.error, kExitInput);
  const int replay_rc = replay_through(&input, &sweep, &run.times);
  run.frames = run.times.size();
  // A recording's rotation and frame intervals, for the clip's line.
  std::vector<std::string> notes = recording_lines(input, run.times);
  if (!input.source.rotation.empty()) notes.insert(notes.begin(), input.source.rotation);
  for (const std::string& note : notes) {
    run.notes.push_back(clip.name + ": " + note);
    std::printf("%s\n", run.notes.back().c_str());
  }
  if (replay_rc) return replay_rc;
  if (int rc = check_truth_against(clip.truth, run.truth, run.times)) return rc;
  for (SettingRun& r : sweep.settings()) {
    run.scores.push_back(score_sends(run.truth, run.times, send_times_of(r.sends)));
    if (keeps_records(c->opt)) run.records.push_back(std::move(r.frames));
  }
  c->clips.push_back(std::move(run));
  return 0;
}

size_t frames_of(const std::vector<ClipRun>& clips) {
  size_t n = 0;
  for (const ClipRun& clip : clips) n += clip.frames;
  return n;
}

// A shard's end: its partial result, named by the run it is a share of.
int write_partial(const CorpusRun& c) {
  const Options& o = c.opt;
  PartialHeader h;
  h.run.tool = tool_version();
  h.run.corpus = o.corpus;
  h.run.corpus_hash = content_hash(c.text.data(), c.text.size());
  h.run.args = o.run_args;
  h.run.clips = c.corpus.clips.size();
  h.run.settings = c.settings.size();
  h.shard = o.shard;
  h.records = o.records;
  if (int rc = write_text_or_fail(o.partial, partial_text(h, c.corpus, c.clips))) return rc;
  std::printf("shard %zu of %zu: %zu of %zu clips, %zu frames under %zu settings\n", o.shard.k,
              o.shard.n, c.clips.size(), c.corpus.clips.size(), frames_of(c.clips),
              c.settings.size());
  std::printf("partial: %s\n", o.partial.c_str());
  return 0;
}

}  // namespace

int run_corpus(const Options& options) {
  CorpusRun c(options);
  if (int rc = load_corpus(&c)) return rc;
  c.settings = corpus_settings(options);
  c.threads = corpus_threads(options);
  if (int rc = open_corpus_outputs(options)) return rc;
  c.described = corpus_description(options, c.corpus);
  for (const std::string& line : c.described) std::printf("%s\n", line.c_str());
  for (size_t i = 0; i < c.corpus.clips.size(); ++i) {
    if (!in_shard(i, options.shard)) continue;
    if (int rc = replay_clip(&c, c.corpus.clips[i])) return rc;
    const std::vector<std::string>& notes = c.clips.back().notes;
    c.described.insert(c.described.end(), notes.begin(), notes.end());
  }
  if (options.shard_given) return write_partial(c);
  return finish_corpus(options, {c.corpus, c.clips, c.settings, c.described});
}

}  // namespace qm_tools
