// md-replay's command line.
#ifndef QM_TOOLS_CLI_OPTIONS_H_
#define QM_TOOLS_CLI_OPTIONS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "input/input_choice.h"
#include "replay/detector_flags.h"
#include "sweep/corpus.h"
#include "sweep/sweep_grid.h"

namespace qm_tools {

// The command line read: where the frames come from (InputChoice, which the
// input takes), the detector (DetectorFlags, which the replay and the sweep
// take), and what the modes do with them.
struct Options : InputChoice, DetectorFlags {
  std::string log, out;  // with --sweep, log is a directory
  bool stages = false;
  std::string write_sample;
  bool clip_given = false;
  bool help = false;

  // Marked pages to score the sends against (truth/truth.h).
  std::string truth;

  // A sweep: its grid, its results CSV, the two settings of its heat map
  // (the first two swept unless --map names them) and its threads (0: one a
  // CPU).
  std::string sweep_text;
  SweepGrid sweep;
  std::string results;
  std::string map_text;
  std::vector<SweepName> map;
  int jobs = 0;

  // A set of clips, each with its marked pages (sweep/corpus.h), replayed one after
  // the other under the one setting or the sweep's every setting.
  std::string corpus;

  // One shard of a corpus run (--shard K/N), its partial result written to
  // --partial FILE, with each setting's per-frame records when --records
  // asks; and the run's command line without these flags, which the file
  // names its run by.
  Shard shard;
  bool shard_given = false;
  std::string partial;
  bool records = false;
  std::vector<std::string> run_args;

  // --compare: the input, or every bundled clip, through both detectors
  // side by side (modes/compare_mode.h).
  bool compare = false;

  // --merge: the inputs are the partial results of a run's shards.
  bool merge = false;
  std::vector<std::string> partials;

  // Every flag given, in order, for the checks of flags that go together.
  std::vector<std::string> given;

  bool sweeping() const { return !sweep.axes.empty(); }
};

// Fills *options from argv; false with a one-line *error for a bad flag,
// a bad value or flags that do not go together. --help (or -h) anywhere
// before a "--" sets help alone and reads nothing else.
bool parse_options(int argc, char** argv, Options* options, std::string* error);

}  // namespace qm_tools

#endif  // QM_TOOLS_CLI_OPTIONS_H_
