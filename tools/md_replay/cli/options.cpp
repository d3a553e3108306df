// md-replay's command line read: each flag and its value through the flag
// table (cli/flag_table.h), then the checks of flags that do not go
// together.
#include "cli/options.h"

#include <algorithm>
#include <vector>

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
// takes.
bool check_steady(const Options& o, std::string* error) {
  for (const std::string& flag : o.given) {
    if (!o.steady && is_steady_only(flag)) return *error = flag + " goes with --steady", false;
    if (o.steady && is_exact_only(flag))
      return *error = flag + " is the exact detector's: it does not go with --steady", false;
  }
  if (!o.steady) return true;
  const int code = steadySettingsCheck(&o.steady_settings);
  if (code != 0) return *error = steady_refusal(o.steady_settings, code), false;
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

bool was_given(const Options& o, const char* flag) {
  return std::find(o.given.begin(), o.given.end(), flag) != o.given.end();
}

// Flags that mean nothing together, or nothing alone.
bool check_combination(Options* options, std::string* error) {
  const Options& o = *options;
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
  if (!check_steady(o, error) || !check_corpus(o, error)) return false;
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

  bool inputs_done = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "-" || arg.empty() || arg[0] != '-' || inputs_done) {
      if (!o.input.empty())
        return *error = "one input at most (got " + o.input + " and " + arg + ")", false;
      o.input = arg;
      continue;
    }
    if (arg == "--") {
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
    if (!flag) return *error = "unknown flag " + arg + " (see --help)", false;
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
  }
  o.min_thr_given = was_given(o, "--min-thr");
  o.max_thr_given = was_given(o, "--max-thr");
  if (o.help) {
    *options = o;
    return true;
  }
  if (!check_combination(&o, error)) return false;
  *options = o;
  return true;
}

}  // namespace qm_tools
