// md-replay: recorded camera frames through the detector's entry points,
// frame by frame. main reads the command line and hands it to the mode it
// asks for (modes/): the help, a bundled clip written out, a merge of a
// corpus run's partial results, both detectors side by side, a corpus (or a
// shard of it), a sweep, or a plain replay.

#include <cstdio>
#include <string>

#include "base/exit_status.h"
#include "cli/options.h"
#include "cli/usage.h"
#include "modes/compare_mode.h"
#include "modes/corpus_mode.h"
#include "modes/merge_mode.h"
#include "modes/replay_mode.h"
#include "modes/sweep_mode.h"
#include "modes/write_sample.h"

namespace qm_tools {
namespace {

int run_tool(int argc, char** argv) {
  Options options;
  std::string error;
  if (!parse_options(argc, argv, &options, &error)) {
    std::fprintf(stderr, "md-replay: %s\n", error.c_str());
    return kExitUsage;
  }
  if (options.help) {
    std::fputs(usage_text().c_str(), stdout);
    return 0;
  }
  if (!options.write_sample.empty()) return write_sample(options);
  if (options.merge) return run_merge(options);
  if (options.compare) return run_compare(options);
  if (!options.corpus.empty()) return run_corpus(options);
  if (options.sweeping()) return run_sweep(options);
  return run_replay(options);
}

}  // namespace
}  // namespace qm_tools

int main(int argc, char** argv) { return qm_tools::run_tool(argc, argv); }
