/*
 * Rebuilds a whole corpus run from partial results without replaying a clip. run_merge reads and
 * joins the partials, parses the run's recorded arguments into a fresh Options, and passes the
 * joined clips through the same finishing steps as run_corpus. The merge's own options serve only
 * up to that parse; afterwards the rebuilt ones decide settings, outputs and text.
 */
#include "modes/merge_mode.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "base/exit_status.h"
#include "input/replay_input.h"
#include "modes/corpus_finish.h"
#include "sweep/partial_merge.h"
#include "sweep/partial_result.h"

namespace qm_tools {
namespace {

// Stops at the first file that can't be read or parsed and names it in the error.
int read_partials(const Options& o, std::vector<PartialFile>* partials) {
  for (const std::string& name : o.partials) {
    std::vector<char> text;
    std::string error;
    PartialFile p;
    p.name = name;
    if (!read_whole_file(name, &text, &error) ||
        !parse_partial(text.data(), text.size(), &p.header, &p.clips, &error))
      return fail(name, error, kExitInput);
    partials->push_back(std::move(p));
  }
  return 0;
}

// The timelines of --out are drawn from every setting's per-frame records,
// which a shard keeps only with --records.
int check_records(const Options& o, const std::vector<PartialFile>& partials) {
  if (o.out.empty()) return 0;
  for (const PartialFile& p : partials)
    if (!p.header.records)
      return fail(p.name,
                  "holds no per-frame records (its shard ran without --records), which the "
                  "clips' timelines under --out are drawn from",
                  kExitInput);
  return 0;
}

// The run's options: its command line as the partials name it, with the
// merge's outputs put first (the run's words may end in "--" and inputs).
int run_options(const Options& merge, const PartialRun& run, Options* o) {
  std::vector<std::string> words = {"md-replay"};
  if (!merge.results.empty()) words.insert(words.end(), {"--results", merge.results});
  if (!merge.out.empty()) words.insert(words.end(), {"--out", merge.out});
  if (!merge.map_text.empty()) words.insert(words.end(), {"--map", merge.map_text});
  words.insert(words.end(), run.args.begin(), run.args.end());
  // argv points into the strings of words, so words must be complete before this loop: a later
  // insert could move them and leave the pointers dangling.
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(&w[0]);
  std::string error;
  if (!parse_options(int(argv.size()), argv.data(), o, &error)) {
    std::fprintf(stderr, "md-replay: %s\n", error.c_str());
    return kExitUsage;
  }
  return 0;
}

}  // namespace

int run_merge(const Options& options) {
  std::vector<PartialFile> partials;
  if (int rc = read_partials(options, &partials)) return rc;
  MergedRun merged;
  std::string file, error;
  // An empty file name means the failure is tied to no single partial, so --merge is named
  // instead.
  if (!merge_partials(&partials, tool_version(), &merged, &file, &error))
    return fail(file.empty() ? "--merge" : file, error, kExitInput);
  // Checked before any folder is made, so a merge that can't draw its timelines leaves no output
  // behind.
  if (int rc = check_records(options, partials)) return rc;
  Options o;
  if (int rc = run_options(options, merged.run, &o)) return rc;
  const std::vector<ReplaySettings> settings = corpus_settings(o);
  if (int rc = open_corpus_outputs(o)) return rc;
  std::vector<std::string> described = corpus_description(o, merged.corpus);
  for (const std::string& line : described) std::printf("%s\n", line.c_str());
  for (const ClipRun& clip : merged.clips) {
    for (const std::string& note : clip.notes) std::printf("%s\n", note.c_str());
    // The notes follow the description in clip order, as run_corpus gathers them, so the report
    // gets the same lines.
    described.insert(described.end(), clip.notes.begin(), clip.notes.end());
  }
  return finish_corpus(o, {merged.corpus, merged.clips, settings, described});
}

}  // namespace qm_tools
