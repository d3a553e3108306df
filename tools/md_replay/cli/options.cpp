// md-replay's flags: a table of every flag and the value it takes, the
// checks of flags that do not go together, and the usage text.
#include "cli/options.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "input/bundled_clips.h"
#include "input/number_text.h"
#include "motion_detect_c.h"
#include "replay/exact_fields.h"
#include "replay/steady_fields.h"

namespace qm_tools {
namespace {

bool parse_int(const std::string& s, int64_t lo, int64_t hi, int* value) {
  int64_t v;
  if (!parse_integer(s, lo, hi, &v)) return false;
  *value = int(v);
  return true;
}

bool parse_pair(const std::string& s, char sep, int64_t lo, int64_t hi, int* a, int* b) {
  const size_t at = s.find(sep);
  return at != std::string::npos && parse_int(s.substr(0, at), lo, hi, a) &&
         parse_int(s.substr(at + 1), lo, hi, b);
}

const char* clip_names() {
  static const std::string names = bundled_clip_names();
  return names.c_str();
}

struct Flag {
  const char* name;
  const char* expects;  // nullptr: takes no value
  std::function<bool(Options*, const std::string&)> apply;
};

// The initialisation flags, from the exact detector's table: each an
// integer in its range.
std::vector<Flag> exact_flags() {
  std::vector<Flag> table;
  for (const ExactField& f : kExactFields) {
    const int64_t lo = f.lo, hi = f.hi;
    const auto field = f.field;
    table.push_back({f.flag, f.expects, [=](Options* o, const std::string& v) {
                       o->initialise = true;
                       return parse_int(v, lo, hi, &(o->*field));
                     }});
  }
  return table;
}

std::vector<Flag> flags() {
  std::vector<Flag> table = exact_flags();
  const std::vector<Flag> others = {
      {"--start-time", "milliseconds",
       [](Options* o, const std::string& v) {
         o->initialise = true;
         return parse_integer(v, INT64_MIN, INT64_MAX, &o->start_time);
       }},
      {"--ocr", nullptr,
       [](Options* o, const std::string&) {
         o->steady_settings.sendWhole = 1;
         return o->ocr = 1, true;
       }},
      {"--finger", nullptr, [](Options* o, const std::string&) { return o->finger = 1, true; }},
      {"--thresholds", "MIN,MAX pixel counts",
       [](Options* o, const std::string& v) {
         o->explicit_thresholds = true;
         return parse_pair(v, ',', 0, kMaxThreshold, &o->thresholds_min, &o->thresholds_max);
       }},
      {"--format", "nv21, gray, bgr, rgb, uyvy or yuyv",
       [](Options* o, const std::string& v) {
         return o->raw = true, parse_pixel_format(v, &o->format);
       }},
      {"--size", "WxH with positive integers",
       [](Options* o, const std::string& v) {
         return parse_pair(v, 'x', 1, INT32_MAX, &o->width, &o->height);
       }},
      {"--fps", "N or N/D with positive integers",
       [](Options* o, const std::string& v) {
         return o->have_fps = true, parse_frame_rate(v, &o->fps);
       }},
      {"--stream", "a stream index from 0",
       [](Options* o, const std::string& v) { return parse_int(v, 0, 65535, &o->stream); }},
      {"--timestamps", "a file name",
       [](Options* o, const std::string& v) { return o->timestamps = v, !v.empty(); }},
      {"--log", "a file name",
       [](Options* o, const std::string& v) { return o->log = v, !v.empty(); }},
      {"--out", "a directory name",
       [](Options* o, const std::string& v) { return o->out = v, !v.empty(); }},
      {"--stages", nullptr, [](Options* o, const std::string&) { return o->stages = true; }},
      {"--write-sample", "a file name",
       [](Options* o, const std::string& v) { return o->write_sample = v, !v.empty(); }},
      {"--clip", clip_names(),
       [](Options* o, const std::string& v) {
         o->clip_given = true;
         return o->clip = v, find_bundled_clip(v) != nullptr;
       }},
      {"--truth", "a file name",
       [](Options* o, const std::string& v) { return o->truth = v, !v.empty(); }},
      {"--sweep", "NAME=FIRST:LAST:STEP,...",
       [](Options* o, const std::string& v) { return o->sweep_text = v, !v.empty(); }},
      {"--results", "a file name",
       [](Options* o, const std::string& v) { return o->results = v, !v.empty(); }},
      {"--map", "A,B: one or two swept settings",
       [](Options* o, const std::string& v) { return o->map_text = v, !v.empty(); }},
      {"--jobs", "a thread count from 1 to 256",
       [](Options* o, const std::string& v) { return parse_int(v, 1, 256, &o->jobs); }},
      {"--help", nullptr, [](Options* o, const std::string&) { return o->help = true; }},
      {"-h", nullptr, [](Options* o, const std::string&) { return o->help = true; }},
      {"--steady", nullptr, [](Options* o, const std::string&) { return o->steady = true; }},
      {"--corpus", "a file name",
       [](Options* o, const std::string& v) { return o->corpus = v, !v.empty(); }},
  };
  table.insert(table.end(), others.begin(), others.end());
  return table;
}

// The steady detector's settings as flags, from its table (--ocr is above):
// any whole number here, the library's ranges once all are read.
void add_steady_flags(std::vector<Flag>* table) {
  for (const SteadyField& f : steady_fields()) {
    if (!f.takes_value) continue;
    table->push_back({f.flag.c_str(), "a whole number", [&f](Options* o, const std::string& v) {
                        int value;
                        if (!parse_int(v, INT32_MIN, INT32_MAX, &value)) return false;
                        set_steady_value(&o->steady_settings, f, value);
                        return true;
                      }});
  }
}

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

// Flags that mean nothing together, or nothing alone.
bool check_combination(Options* options, std::string* error) {
  const Options& o = *options;
  if (o.raw && (o.width == 0 || (!o.have_fps && o.timestamps.empty())))
    return *error = "--format needs --size WxH and --fps N or --timestamps FILE", false;
  if (o.width && !o.raw) return *error = "--size goes with --format", false;
  if (o.raw && o.stream >= 0) return *error = "--stream is for a recording, not raw frames", false;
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

  std::vector<Flag> table = flags();
  add_steady_flags(&table);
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
    const Flag* flag = nullptr;
    for (const Flag& f : table)
      if (arg == f.name) flag = &f;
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
  if (o.help) {
    *options = o;
    return true;
  }
  if (!check_combination(&o, error)) return false;
  *options = o;
  return true;
}

namespace {

// The steady detector's flags, from its table with the shipped values.
std::string steady_usage() {
  std::string text = R"(Steady detector
  --steady            replay through the steady detector (steady_detect_c.h)
                      instead of the exact one: one detector a replay (in a
                      sweep, a setting), each frame through steadyDetectorFrame
                      on the decoded frame in place. Its settings, whole
                      numbers with the shipped value in brackets, ranges as
                      steadySettingsCheck takes them:
)";
  for (const SteadyField& f : steady_fields()) {
    char line[200];
    std::snprintf(line, sizeof line, "  %-20s%s [%d]\n",
                  (f.flag + (f.takes_value ? " N" : "")).c_str(), f.help.c_str(), f.shipped);
    text += line;
  }
  return text + R"(  With --steady, --sweep takes these names without their dashes
  (cells=32:64:16, still-share=4:16:4, ocr=0:1:1), the exact detector's flags
  are refused, --log FILE has a row a frame of index, time_ms, state, held,
  sent, changed, light, noise, threshold, skin, page_difference, still_ms, and the
  best settings are shown as the fields an app sets on steadySettingsDefaults.

Corpus
  --corpus FILE       replay a set of clips: one a line, CLIP TRUTH
                      [TIMESTAMPS], whitespace between, paths relative to
                      FILE's folder, # starts a comment. Prints each clip's
                      scores, the totals (the median delay over every caught
                      page) and the totals of each condition (a clip's file
                      name up to its first '-'). With --sweep every setting
                      runs over every clip, clip after clip, each decoded
                      once; the best settings are those of the totals;
                      --results has a row a setting: the totals, the flags,
                      then each clip's sends, caught, missed, duplicates,
                      false_sends and median_delay_ms; --out DIR has the heat
                      map of the totals, each clip's timeline under the best
                      setting (clips/) and a table of the clips.

)";
}

std::string usage_head() {
  return R"(md-replay: replays recorded camera frames through the motion detector, frame
by frame, as an app would, and shows when and what it would send; with
--sweep, replays them under a grid of settings and scores each against the
pages that should have been sent.

usage: md-replay [flags] [INPUT]
  INPUT   a Y4M file (ffmpeg -f yuv4mpegpipe), - for standard input (Y4M),
          a recording (MP4, MOV, MKV, WebM, AVI, ... as FFmpeg's libraries
          read it), or with --format a raw dump of frames. Without INPUT: a
          bundled clip.

Input
  --format F          raw frames: nv21 (code 106), gray (0), bgr (6), rgb (7),
                      uyvy (123) or yuyv (124), back to back
  --size WxH          raw frame size in pixels
  --fps N[/D]         frame i at round(i*1000*D/N) ms (Y4M: its F tag by default)
  --timestamps FILE   one millisecond value a line, one line a frame
  --stream N          a recording's stream N (as ffprobe numbers them; default:
                      its first video stream)
  --clip NAME         the bundled clip without INPUT: sample (a hand passes,
                      a page turns) or hard (slow turns that settle in steps,
                      a hand resting on a page, an exposure drift, noise)
  Y4M colour spaces: C420, C420jpeg, C420paldv, C420mpeg2 (fed as NV21: luma,
  then V,U pairs) and Cmono (fed as grey); no C tag means 4:2:0.
  Recordings: each frame at its presentation time in ms from the first
  (variable frame rate kept; --fps or --timestamps replace it); 4:2:0 8-bit
  pictures (yuv420p, yuvj420p, nv12, nv21) go to getMotionResultFrame as
  their planes in place, others are converted to NV21 once per frame; the
  rotation tag is reported, the frames are replayed as stored. A file is
  Y4M when it starts with YUV4MPEG2, otherwise a recording (which a build
  without FFmpeg's libraries refuses).

Detector
  Without these flags the record keeps the detector's static values (as in an
  app that never initialised): send_state 3, dstHeight 50, cropRate 33, send
  wait 1000 ms, compare interval 0, both timers at 0. Any one of them calls
  initMotionDetection with the others at those values; initialisation sets
  send_state 2 (one still frame less before a send), scales the thresholds by
  (100 - crop rate)/100 and starts both timers one interval ahead of the start
  time: the first frame is accepted at start + 2 x compare interval, the first
  send comes no earlier than start + 2 x send wait.
  --min-thr N --max-thr N   initial thresholds (replaced on every accepted
                      frame by the mode table, or by --thresholds)
  --min-thr-wait MS   stored only
  --dst-height ROWS   working height
  --crop-rate PCT     rows cut off the top of the working image
  --send-wait MS      minimum time between two sends
  --compare-interval MS  minimum time between two compared frames
  --start-time MS     the initialisation's clock
  --ocr               text-reading mode: thresholds 5/60, frames sent full size
  --finger            finger mode: thresholds 25/30 (5/15 with --ocr), no crop
  --thresholds MIN,MAX  explicit thresholds (getMotionResultThreshold)

Marked pages
  --truth FILE        the pages that should be sent: one line a page, the
                      range in which it lies still and should be sent once,
                      FIRST-LAST frame numbers (from 0) or FIRST-LAST ms;
                      # starts a comment. Prints, per replay or setting, the
                      pages caught (a send inside the range) and missed, the
                      duplicates (further sends inside a caught page), the
                      false sends (outside every page) and the delay from a
                      page's start to its first send; shades the pages on the
                      timeline.

Sweep
  --sweep NAME=FIRST:LAST:STEP,...   replays the input under every combination
                      of the values (a single VALUE is a range of one), each
                      exactly as a plain replay with those flags added, and
                      scores each against --truth (required). Names:
                        min-thr, max-thr   the explicit thresholds, as
                          --thresholds MIN,MAX; the one not swept comes from
                          --thresholds, which is then required
                        dst-height, crop-rate, send-wait, compare-interval
                          the initialisation flags of the same names (any of
                          them initialises the record, the others at their
                          static values unless given)
                      At most 10000 settings. The input is decoded once and
                      every setting reads each frame in place through the
                      camera-frame entry point (getMotionResultFrame or
                      getMotionResultFrameThreshold), its own record each.
  --results FILE      CSV, one row a setting: setting, the swept values, sends,
                      caught, missed, duplicates, false_sends, median_delay_ms,
                      worst_delay_ms, and the flags that replay it alone
  --log DIR           with --sweep: DIR/setting-NNNN.csv, each setting's --log
  --out DIR           with --sweep: heatmap.svg, results.csv, the timelines of
                      the settings shown (settings/) and index.html
  --map A[,B]         the heat map's settings (the first two swept by default);
                      a cell standing for several settings shows their best
  --jobs N            threads (default: one a CPU)
  Standard output: the best settings by most pages caught, then fewest false
  sends, fewest duplicates, smallest median delay (ties all listed, up to 10),
  each with the jniMoveDetectInit and per-frame call that ship it.

)";
}

std::string usage_tail() {
  return R"(Output
  Standard output: each send (frame number from 0, time, size) and totals.
  --log FILE          CSV, one row a frame: index, time_ms, accepted, changes,
                      state, min_thr, max_thr, sent
  --out DIR           sent frames as PNG (halved ones at their halved size),
                      timeline.svg and index.html; an existing DIR is reused and
                      only the tool's own files in it are overwritten
  --stages            with --out: each accepted frame's working image and
                      change mask (stages/) as PNG
  --write-sample FILE write the bundled clip (--clip) as Y4M and its marked
                      pages beside it (FILE with .truth for .y4m), and stop
  A halved 4:2:0 frame is a whole NV21 frame only when width and height are
  multiples of 4 (packed 4:2:2: width a multiple of 4, height even); otherwise
  its PNG shows the luma part only, as grey. YUV is viewed as full-range BT.601.

Exit status: 0 done, 1 bad input (a frame, the timestamps, the truth file) or
an output that cannot be written (the frames before a truncated or malformed
frame are still replayed and reported), 2 bad flag or value (a --sweep range
among them).
)";
}

}  // namespace

std::string usage_text() { return usage_head() + steady_usage() + usage_tail(); }

}  // namespace qm_tools
