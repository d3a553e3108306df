// md-replay's command line.
#ifndef QM_TOOLS_CLI_OPTIONS_H_
#define QM_TOOLS_CLI_OPTIONS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "input/frame_source.h"
#include "steady_detect_c.h"
#include "sweep/sweep_grid.h"

namespace qm_tools {

// Large enough for any working image, small enough that the detector's
// scaling of thresholds by the crop share stays within 32 bits.
constexpr int64_t kMaxThreshold = 20000000;

struct Options {
  std::string input;  // "" the bundled clip, "-" standard input
  bool raw = false;   // --format given
  PixelFormat format = PixelFormat::kNv21;
  int width = 0, height = 0;
  bool have_fps = false;
  FrameRate fps;
  std::string timestamps;
  int stream = -1;  // --stream: a recording's stream; -1 its first video stream

  // Initialisation; any of these flags makes the replay initialise the
  // record, with the others at the static values.
  bool initialise = false;
  int min_thr = 0, max_thr = 0, min_thr_wait = 0, dst_height = 0, crop_rate = 0;
  int send_wait = 0, compare_interval = 0;
  int64_t start_time = 0;

  bool explicit_thresholds = false;
  int thresholds_min = 0, thresholds_max = 0;
  int ocr = 0, finger = 0;

  std::string log, out;  // with --sweep, log is a directory
  bool stages = false;
  std::string write_sample;
  std::string clip = "sample";  // the bundled clip without INPUT (input/bundled_clips.h)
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

  // The steady detector (--steady) in place of the exact one: its settings,
  // the shipped values with its flags applied (--ocr sets sendWhole too).
  bool steady = false;
  SteadySettingsQM steady_settings{};

  // A set of clips, each with its marked pages (sweep/corpus.h), replayed one after
  // the other under the one setting or the sweep's every setting.
  std::string corpus;

  // Every flag given, in order, for the checks of flags that go together.
  std::vector<std::string> given;

  bool sweeping() const { return !sweep.axes.empty(); }
};

// Fills *options from argv; false with a one-line *error for a bad flag,
// a bad value or flags that do not go together.
bool parse_options(int argc, char** argv, Options* options, std::string* error);
std::string usage_text();

}  // namespace qm_tools

#endif  // QM_TOOLS_CLI_OPTIONS_H_
