// md-replay's command line read: each flag and its value through the flag
// table (cli/flag_table.h), then the checks of flags that do not go
// together.
#include "cli/options.h"

#include <algorithm>
#include <vector>

#include "cli/flag_suggestion.h"
#include "cli/flag_table.h"
#include "motion_detect_c.h"
#include "replay/exact_fields.h"
#include "replay/steady_fields.h"

namespace qm_tools {
namespace {

// The exact detector's own flags, which mean nothing to the steady one: its
// settings' (kExactFields) and these.
constexpr const char* kExactOnly[] = {"--start-time", "--thresholds", "--finger", "--stages"};

bool is_steady_only(const std::string& flag) {
  for (const SteadyField& f : steady_fields())
    if (flag == f.flag && f.takes_value) return true;
  return false;
}

bool is_exact_only(const std::string& flag) {
  for (const ExactField& f : kExactFields)
    if (flag == f.flag) return true;
  for (const char* f : kExactOnly)
    if (flag == f) return true;
  return false;
}

// "--cells 200: " and the library's reason, for a refused steady setting.
std::string steady_refusal(const SteadySettingsQM& s, int code) {
  const SteadyField* f = steady_field_of_code(code);
  if (!f) return steadyErrorText(code);
  const std::string value = f->takes_value ? " " + std::to_string(steady_value(s, *f)) : "";
  return f->flag + value + ": " + steadyErrorText(code);
}

// --steady: none of the exact detector's flags, and settings the library
// takes. --compare takes both detectors' flags, each for its own detector.
bool check_steady(const Options& o, std::string* error) {
  for (const std::string& flag : o.given) {
    if (!o.steady && !o.compare && is_steady_only(flag))
      return *error = flag + " goes with --steady", false;
    if (o.steady && is_exact_only(flag))
      return *error = flag + " is the exact detector's: it does not go with --steady", false;
  }
  if (!o.steady && !o.compare) return true;
  const int code = steadySettingsCheck(&o.steady_settings);
  if (code != 0) return *error = steady_refusal(o.steady_settings, code), false;
  return true;
}

// --compare: one replay per detector of the input, or of every bundled clip
// with its own marked pages; none of the other modes' flags.
bool check_compare(const Options& o, std::string* error) {
  if (!o.compare) return true;
  for (const std::string& flag : o.given)
    for (const char* f : {"--steady", "--sweep", "--corpus", "--log", "--stages", "--write-sample",
                          "--shard", "--partial", "--records"})
      if (flag == f)
        return *error = flag + " does not go with --compare (it replays through both " +
                        "detectors, one replay each)",
               false;
  if (!o.truth.empty() && o.input.empty() && !o.clip_given)
    return *error = "--truth with --compare needs INPUT or --clip (without them each bundled " +
                    std::string("clip is scored against its own marked pages)"),
           false;
  return true;
}

// --corpus: the file names every clip, its pages and its times.
bool check_corpus(const Options& o, std::string* error) {
  if (o.corpus.empty()) return true;
  if (!o.input.empty()) return *error = "--corpus lists the clips: give it without INPUT", false;
  for (const std::string& flag : o.given) {
    for (const char* f : {"--clip", "--truth", "--format", "--size", "--fps", "--timestamps",
                          "--log", "--stages", "--write-sample"})
      if (flag == f)
        return *error = flag + " does not go with --corpus (the corpus file names each clip, " +
                        "its pages and its times)",
               false;
  }
  return true;
}

// The flags of one shard, which its partial result does not count among
// the run's.
bool is_shard_flag(const std::string& flag) {
  return flag == "--shard" || flag == "--partial" || flag == "--records";
}

// --shard K/N --partial FILE: a corpus run's share, whose result goes to
// the file alone; the results and the report come of the merge.
bool check_shard(const Options& o, std::string* error) {
  if (!o.shard_given && o.partial.empty()) {
    if (o.records) return *error = "--records goes with --partial", false;
    return true;
  }
  if (o.corpus.empty()) return *error = "--shard and --partial go with --corpus", false;
  if (!o.shard_given) return *error = "--partial needs --shard K/N, the clips it holds", false;
  if (o.partial.empty())
    return *error = "--shard needs --partial FILE, where its result goes", false;
  for (const std::string& flag : o.given)
    for (const char* f : {"--results", "--out", "--map"})
      if (flag == f)
        return *error = flag + " does not go with --partial (give it to --merge, which writes " +
                        "what one run would)",
               false;
  return true;
}

// --merge PARTIAL...: the partial results name the run and its flags; the
// merge takes only where its results and report go.
bool check_merge(const Options& o, std::string* error) {
  for (const std::string& flag : o.given)
    if (flag != "--merge" && flag != "--results" && flag != "--out" && flag != "--map")
      return *error = flag + " does not go with --merge (the partial results carry the run's " +
                      "flags; --results, --out and --map go with it)",
             false;
  if (o.partials.empty())
    return *error = "--merge needs the partial results: md-replay --merge PARTIAL...", false;
  return true;
}

// Every setting of a steady sweep, as the library checks it.
bool check_steady_grid(const Options& o, std::string* error) {
  for (size_t k = 0; k < o.sweep.size(); ++k) {
    const Options s = setting_options(o, o.sweep, k);
    const int code = steadySettingsCheck(&s.steady_settings);
    if (code != 0)
      return *error = "--sweep: setting " + std::to_string(k + 1) + " (" +
                      setting_text(o.sweep, k) + "): " + steady_refusal(s.steady_settings, code),
             false;
  }
  return true;
}

// --map A,B: one or two settings of the grid; the first two without it.
bool read_map(Options* o, std::string* error) {
  o->map.clear();
  if (o->map_text.empty()) {
    for (size_t i = 0; i < o->sweep.axes.size() && i < 2; ++i)
      o->map.push_back(o->sweep.axes[i].name);
    return true;
  }
  const std::string& text = o->map_text;
  for (size_t start = 0; start <= text.size();) {
    const size_t comma = std::min(text.find(',', start), text.size());
    const std::string item = text.substr(start, comma - start);
    start = comma + 1;
    if (item.empty()) return *error = "--map: an empty name; one or two swept settings, A,B", false;
    bool found = false;
    for (const SweepAxis& a : o->sweep.axes) {
      if (item != sweep_name_text(a.name)) continue;
      for (SweepName m : o->map)
        if (m == a.name) return *error = "--map: " + item + " is named twice", false;
      o->map.push_back(a.name);
      found = true;
    }
    if (!found) return *error = "--map: " + item + " is not a swept setting", false;
  }
  if (o->map.size() > 2) return *error = "--map: one or two swept settings, A,B", false;
  return true;
}

// The --sweep grid, and what it needs of the other flags.
bool check_sweep(Options* o, std::string* error) {
  if (!parse_sweep(o->sweep_text, o->steady, &o->sweep, error)) return false;
  if (o->steady) {
    for (const SweepAxis& a : o->sweep.axes)
      if (o->ocr && std::string(sweep_name_text(a.name)) == "ocr")
        return *error = "--sweep: ocr is swept: leave out --ocr", false;
    if (!check_steady_grid(*o, error)) return false;
  }
  const bool min = o->sweep.sweeps(SweepName::kMinThr), max = o->sweep.sweeps(SweepName::kMaxThr);
  if (min != max && !o->explicit_thresholds)
    return *error = std::string("--sweep: ") + (min ? "min-thr" : "max-thr") +
                    " is swept without --thresholds MIN,MAX for " + (min ? "max-thr" : "min-thr"),
           false;
  if ((min || max) && o->finger)
    return *error = "--finger has no effect with swept thresholds (it only picks mode thresholds)",
           false;
  if (o->stages)
    return *error = "--stages does not go with --sweep (replay one setting alone for them)", false;
  if (o->truth.empty() && o->corpus.empty())
    return *error = "--sweep needs --truth FILE, the pages to score the settings against", false;
  if (!o->map_text.empty() && o->out.empty())
    return *error = "--map needs --out DIR, where the heat map goes", false;
  return read_map(o, error);
}

// --help or -h anywhere before a "--" asks for the help, whatever else the
// line holds: one asking for it is often one whose other flags are wrong.
bool asks_for_help(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") return false;
    if (arg == "--help" || arg == "-h") return true;
  }
  return false;
}

// The refusal of a flag the table does not have, with the flags it may be a
// typo of.
std::string unknown_flag_text(const std::string& flag) {
  const std::string near = flags_near(flag);
  if (near.empty()) return "unknown flag " + flag + " (see --help)";
  return "unknown flag " + flag + ": did you mean " + near + "? (see --help)";
}

bool was_given(const Options& o, const char* flag) {
  return std::find(o.given.begin(), o.given.end(), flag) != o.given.end();
}

// Flags that mean nothing together, or nothing alone.
bool check_combination(Options* options, std::string* error) {
  const Options& o = *options;
  if (o.merge) return check_merge(o, error);
  if (o.raw && (o.width == 0 || (!o.have_fps && o.timestamps.empty())))
    return *error = "--format needs --size WxH and --fps N or --timestamps FILE", false;
  if (o.width && !o.raw) return *error = "--size goes with --format", false;
  if (o.raw && o.stream >= 0) return *error = "--stream is for a recording, not raw frames", false;
  if (o.analysis_width && o.raw && o.format != PixelFormat::kNv21 && o.format != PixelFormat::kGray)
    return *error = "--analysis takes 4:2:0 or grey frames: --format nv21 or gray", false;
  if (o.raw && o.input.empty())
    return *error = "--format needs an input file (or - for standard input)", false;
  if (o.have_fps && !o.timestamps.empty())
    return *error = "give --fps or --timestamps, not both", false;
  if (o.explicit_thresholds && o.finger)
    return *error = "--finger has no effect with --thresholds (it only picks mode thresholds)",
           false;
  if (o.stages && o.out.empty()) return *error = "--stages needs --out DIR", false;
  if (o.clip_given && !o.input.empty())
    return *error = "--clip picks a bundled clip: give it without INPUT", false;
  if (!check_compare(o, error) || !check_steady(o, error) || !check_corpus(o, error) ||
      !check_shard(o, error))
    return false;
  if (o.sweep_text.empty()) {
    if (!o.results.empty()) return *error = "--results goes with --sweep", false;
    if (!o.map_text.empty()) return *error = "--map goes with --sweep", false;
    if (o.jobs) return *error = "--jobs goes with --sweep", false;
    return true;
  }
  return check_sweep(options, error);
}

}  // namespace

bool parse_options(int argc, char** argv, Options* options, std::string* error) {
  static const MotionDetection kStatic = QM_MOTION_STATIC_DEFAULTS;
  Options o;
  o.min_thr = kStatic.min_thr;
  o.max_thr = kStatic.max_thr;
  o.min_thr_wait = kStatic.minThrWaitTime;
  o.dst_height = kStatic.dstHeight;
  o.crop_rate = kStatic.cropRate;
  o.send_wait = kStatic.serverWaitTime;
  o.compare_interval = int(kStatic.compareTimer);
  o.start_time = kStatic.lastTimer;

  steadySettingsDefaults(&o.steady_settings);
  if (asks_for_help(argc, argv)) {
    o.help = true;
    *options = o;
    return true;
  }

  // With --merge the inputs are the partial results, as many as given.
  const bool merging = std::find(argv + 1, argv + argc, std::string("--merge")) != argv + argc;
  bool inputs_done = false;
  for (int i = 1; i < argc; ++i) {
    const int first = i;  // of the words this step reads
    std::string arg = argv[i];
    if (arg == "-" || arg.empty() || arg[0] != '-' || inputs_done) {
      o.run_args.push_back(arg);
      if (merging) {
        o.partials.push_back(arg);
        continue;
      }
      if (!o.input.empty())
        return *error = "one input at most (got " + o.input + " and " + arg + ")", false;
      o.input = arg;
      continue;
    }
    if (arg == "--") {
      o.run_args.push_back(arg);
      inputs_done = true;
      continue;
    }
    std::string value;
    bool inline_value = false;
    const size_t eq = arg.find('=');
    if (eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
      inline_value = true;
    }
    const Flag* flag = find_flag(arg);
    if (!flag) return *error = unknown_flag_text(arg), false;
    o.given.push_back(arg);
    if (!flag->expects) {
      if (inline_value) return *error = arg + " takes no value", false;
    } else if (!inline_value) {
      if (i + 1 >= argc) return *error = arg + " needs a value: " + flag->expects, false;
      value = argv[++i];
    }
    if (!flag->apply(&o, value)) {
      *error = "bad value for " + arg + ": \"" + value + "\" (expected " + flag->expects + ")";
      return false;
    }
    if (!is_shard_flag(arg)) o.run_args.insert(o.run_args.end(), argv + first, argv + i + 1);
  }
  o.min_thr_given = was_given(o, "--min-thr");
  o.max_thr_given = was_given(o, "--max-thr");
  if (!check_combination(&o, error)) return false;
  *options = o;
  return true;
}

}  // namespace qm_tools
