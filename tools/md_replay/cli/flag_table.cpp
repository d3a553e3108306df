// The table of md-replay's flags, in the help's order: what each sets and
// the line --help gives it. The detectors' settings take their fields and
// ranges from their own tables (replay/exact_fields.h,
// replay/steady_fields.h), the steady detector's help lines too.
#include "cli/flag_table.h"

#include <cstdint>

#include "input/bundled_clips.h"
#include "input/number_text.h"
#include "replay/exact_fields.h"
#include "replay/steady_fields.h"

namespace qm_tools {
namespace {

using Apply = std::function<bool(Options*, const std::string&)>;
// Short names for the help sections, so that each row of the table can begin its help with one.
constexpr HelpSection kInput = HelpSection::kInput, kDetector = HelpSection::kDetector,
                      kTruth = HelpSection::kTruth, kSweep = HelpSection::kSweep,
                      kSteady = HelpSection::kSteady, kCorpus = HelpSection::kCorpus,
                      kOutput = HelpSection::kOutput;

// Parses in 64 bits and narrows afterwards, so lo and hi must themselves fit an int for the cast
// to keep the value. On failure *value is left as it was, which callers with an uninitialised int
// rely on by checking the result first.
bool parse_int(const std::string& s, int64_t lo, int64_t hi, int* value) {
  int64_t v;
  if (!parse_integer(s, lo, hi, &v)) return false;
  *value = int(v);
  return true;
}

// Shards a corpus may be cut into.
constexpr int64_t kMaxShards = 1000000;

// Splits at the first sep: "640x480" with 'x' gives "640" and "480", both held to the same range.
// Text without sep is refused before anything is written, but *a may already be set when the
// second half fails, so a false result says nothing about *a.
bool parse_pair(const std::string& s, char sep, int64_t lo, int64_t hi, int* a, int* b) {
  const size_t at = s.find(sep);
  return at != std::string::npos && parse_int(s.substr(0, at), lo, hi, a) &&
         parse_int(s.substr(at + 1), lo, hi, b);
}

// The string is static so that the pointer handed to the table stays good after the call; a local
// string would leave it dangling.
const char* clip_names() {
  static const std::string names = bundled_clip_names();
  return names.c_str();
}

// A flag that sets a file or directory name, which may not be empty.
Apply name_into(std::string Options::*field) {
  // The value is stored before it is tested, so an empty name both lands in the field and gives
  // false. Nothing is opened here: a file that does not exist is found out when it is used.
  return [field](Options* o, const std::string& v) { return o->*field = v, !v.empty(); };
}

// A flag of no value that switches a setting on.
Apply switch_on(bool Options::*field) {
  // The assignment is also the result, so a switch cannot be refused.
  return [field](Options* o, const std::string&) { return o->*field = true; };
}

// A line of help for a flag that another entry of the table sets.
Flag more_help(const char* name, HelpLine help) { return {name, nullptr, Apply(), help}; }

// An initialisation flag of the exact detector: an integer in its range,
// from the detector's table.
Flag exact_flag(const char* name, HelpLine help) {
  // Looks the flag up in the detector's table by its full name, dashes included, and takes the
  // range and the field from the row found. A new flag therefore needs a row there before it can
  // set anything.
  for (const ExactField& f : kExactFields) {
    if (std::string(name) != f.flag) continue;
    // Copied out of the row because the lambda captures by value and runs long after this loop has
    // ended.
    const int64_t lo = f.lo, hi = f.hi;
    const auto field = f.field;
    return {f.flag, f.expects,
            [=](Options* o, const std::string& v) {
              // Any one of these flags makes the replay initialise its record, with the other
              // options passed at whatever values they hold. It is set even when the number is
              // then refused.
              o->initialise = true;
              return parse_int(v, lo, hi, &(o->*field));
            },
            help};
  }
  // The entry has an empty apply, so find_flag passes over it and the flag counts as unknown,
  // though its help line is still there.
  return more_help(name, help);  // no such setting: nothing it could set
}

// In each row: the name, what a valid value looks like (null when the flag takes none), the
// function that stores it, and the help. That function returns false to refuse a value.
std::vector<Flag> input_flags() {
  return {
      {"--format",
       "nv21, gray, bgr, rgb, uyvy or yuyv",
       [](Options* o, const std::string& v) {
         // Giving a format is what marks the input as raw; --size alone does not. The comma runs
         // the assignment first and returns the parser's verdict.
         return o->raw = true, parse_pixel_format(v, &o->format);
       },
       {kInput, "--format F",
        "raw frames: nv21 (code 106), gray (0), bgr (6), rgb (7),\n"
        "uyvy (123) or yuyv (124), back to back"}},
      {"--size",
       "WxH with positive integers",
       [](Options* o, const std::string& v) {
         // Both sides start at 1, so "0x480" is refused.
         return parse_pair(v, 'x', 1, INT32_MAX, &o->width, &o->height);
       },
       {kInput, "--size WxH", "raw frame size in pixels"}},
      {"--fps",
       "N or N/D with positive integers",
       [](Options* o, const std::string& v) {
         // have_fps records that the rate came from the user, which lets it win over the rate
         // found in the input. For 30000/1001 the help's formula puts frame 1 at 33 ms (33.37
         // rounded) and frame 3 at 100 ms (100.1 rounded).
         return o->have_fps = true, parse_frame_rate(v, &o->fps);
       },
       {kInput, "--fps N[/D]", "frame i at round(i*1000*D/N) ms (Y4M: its F tag by default)"}},
      {"--timestamps",
       "a file name",
       name_into(&Options::timestamps),
       {kInput, "--timestamps FILE", "one millisecond value a line, one line a frame"}},
      {"--stream",
       "a stream index from 0",
       [](Options* o, const std::string& v) { return parse_int(v, 0, 65535, &o->stream); },
       {kInput, "--stream N",
        "a recording's stream N (as ffprobe numbers them; default:\n"
        "its first video stream)"}},
      {"--analysis",
       "WxH with even positive integers",
       [](Options* o, const std::string& v) {
         int& w = o->analysis_width;
         int& h = o->analysis_height;
         // The bounds are even themselves, but numbers between them need the remainder test:
         // "640x480" passes and "640x481" fails. The short-circuit keeps the test from running on
         // a pair that did not parse.
         return parse_pair(v, 'x', 2, 65534, &w, &h) && w % 2 == 0 && h % 2 == 0;
       },
       {kInput, "--analysis WxH",
        "replay as an app's analysis stream of WxH sees the input:\n"
        "its centre cut to that shape, scaled by area averaging"}},
      {"--clip",
       clip_names(),
       [](Options* o, const std::string& v) {
         // Tells a clip the user named from the default, which the name alone could not do when
         // both are the same.
         o->clip_given = true;
         // The name is stored first, and the lookup then decides whether it is accepted, so a
         // misspelt clip is refused while the flags are read and not later in the replay.
         return o->clip = v, find_bundled_clip(v) != nullptr;
       },
       {kInput, "--clip NAME",
        "the bundled clip without INPUT: sample (a hand passes,\n"
        "a page turns) or hard (slow turns that settle in steps,\n"
        "a hand resting on a page, an exposure drift, noise)"}},
  };
}

// The flags made by exact_flag take their ranges from the detector's table; the rest are written
// out here because they set more than one field, or a value that is not an int.
std::vector<Flag> detector_flags() {
  return {
      exact_flag("--min-thr", {kDetector, "--min-thr N --max-thr N   ",
                               "initial thresholds (replaced on every accepted\n"
                               "frame by the mode table, or by --thresholds)"}),
      exact_flag("--max-thr", {kDetector, "", ""}),  // on --min-thr's line
      exact_flag("--min-thr-wait", {kDetector, "--min-thr-wait MS", "stored only"}),
      exact_flag("--dst-height", {kDetector, "--dst-height ROWS", "working height"}),
      exact_flag("--crop-rate",
                 {kDetector, "--crop-rate PCT", "rows cut off the top of the working image"}),
      exact_flag("--send-wait", {kDetector, "--send-wait MS", "minimum time between two sends"}),
      exact_flag("--compare-interval", {kDetector, "--compare-interval MS  ",
                                        "minimum time between two compared frames"}),
      {"--start-time",
       "milliseconds",
       [](Options* o, const std::string& v) {
         // Counts as an initialisation flag like those above. It has its own row because the clock
         // is 64 bits wide and exact_flag parses into an int; the whole 64-bit range is allowed,
         // negative times included.
         o->initialise = true;
         return parse_integer(v, INT64_MIN, INT64_MAX, &o->start_time);
       },
       {kDetector, "--start-time MS", "the initialisation's clock"}},
      {"--ocr",
       nullptr,
       [](Options* o, const std::string&) {
         // Sets the steady detector's matching field along with the exact one's, so the one flag
         // works whichever detector replays. Dropping this line would leave the steady detector at
         // its own setting.
         o->steady_settings.sendWhole = 1;
         return o->ocr = 1, true;
       },
       {kDetector, "--ocr", "text-reading mode: thresholds 5/60, frames sent full size"}},
      {"--finger",
       nullptr,
       [](Options* o, const std::string&) { return o->finger = 1, true; },
       {kDetector, "--finger", "finger mode: thresholds 25/30 (5/15 with --ocr), no crop"}},
      {"--thresholds",
       "MIN,MAX pixel counts",
       [](Options* o, const std::string& v) {
         // Marks the pair as given, so that a pair of zeros can be told from no pair. "5,60" gives
         // a minimum of 5 and a maximum of 60, each between 0 and kMaxThreshold.
         o->explicit_thresholds = true;
         return parse_pair(v, ',', 0, kMaxThreshold, &o->thresholds_min, &o->thresholds_max);
       },
       {kDetector, "--thresholds MIN,MAX  ", "explicit thresholds (getMotionResultThreshold)"}},
  };
}

// Only the file's name is kept at this point; its lines are read elsewhere.
std::vector<Flag> truth_flags() {
  return {
      {"--truth",
       "a file name",
       name_into(&Options::truth),
       {kTruth, "--truth FILE",
        "the pages that should be sent: one line a page, the\n"
        "range in which it lies still and should be sent once,\n"
        "FIRST-LAST frame numbers (from 0) or FIRST-LAST ms;\n"
        "# starts a comment. Prints, per replay or setting, the\n"
        "pages caught (a send inside the range) and missed, the\n"
        "duplicates (further sends inside a caught page), the\n"
        "false sends (outside every page) and the delay from a\n"
        "page's start to its first send; shades the pages on the\n"
        "timeline."}},
  };
}

// The --log and --out entries in this section are help lines alone. The ones that store a value
// are in output_flags, which comes later in the table, and find_flag reaches them because it skips
// entries without an apply.
std::vector<Flag> sweep_flags() {
  return {
      {"--sweep",
       "NAME=FIRST:LAST:STEP,...",
       name_into(&Options::sweep_text),
       {kSweep, "--sweep NAME=FIRST:LAST:STEP,...   ",
        "replays the input under every combination\n"
        "of the values (a single VALUE is a range of one), each\n"
        "exactly as a plain replay with those flags added, and\n"
        "scores each against --truth (required). Names:\n"
        "  min-thr, max-thr   the explicit thresholds, as\n"
        "    --thresholds MIN,MAX; the one not swept comes from\n"
        "    --thresholds, which is then required\n"
        "  dst-height, crop-rate, send-wait, compare-interval\n"
        "    the initialisation flags of the same names (any of\n"
        "    them initialises the record, the others at their\n"
        "    static values unless given)\n"
        "At most 10000 settings. The input is decoded once and\n"
        "every setting reads each frame in place through the\n"
        "camera-frame entry point (getMotionResultFrame or\n"
        "getMotionResultFrameThreshold), its own record each."}},
      {"--results",
       "a file name",
       name_into(&Options::results),
       {kSweep, "--results FILE",
        "CSV, one row a setting: setting, the swept values, sends,\n"
        "caught, missed, duplicates, false_sends, median_delay_ms,\n"
        "worst_delay_ms, and the flags that replay it alone"}},
      more_help("--log",
                {kSweep, "--log DIR", "with --sweep: DIR/setting-NNNN.csv, each setting's --log"}),
      more_help("--out", {kSweep, "--out DIR",
                          "with --sweep: heatmap.svg, results.csv, the timelines of\n"
                          "the settings shown (settings/) and index.html"}),
      {"--map",
       "A,B: one or two swept settings",
       name_into(&Options::map_text),
       {kSweep, "--map A[,B]",
        "the heat map's settings (the first two swept by default);\n"
        "a cell standing for several settings shows their best"}},
      {"--jobs",
       "a thread count from 1 to 256",
       [](Options* o, const std::string& v) { return parse_int(v, 1, 256, &o->jobs); },
       {kSweep, "--jobs N", "threads (default: one a CPU)"}},
  };
}

// --steady, then the steady detector's settings as flags, from its table
// with the shipped values in the help: any whole number here, the library's
// ranges once all are read. --ocr, set among the exact detector's flags,
// gets its line here too.
std::vector<Flag> steady_flags() {
  std::vector<Flag> flags = {
      {"--steady",
       nullptr,
       switch_on(&Options::steady),
       {kSteady, "--steady",
        "replay through the steady detector (steady_detect_c.h)\n"
        "instead of the exact one: one detector a replay (in a\n"
        "sweep, a setting), each frame through steadyDetectorFrame\n"
        "on the decoded frame in place. Its settings, whole\n"
        "numbers with the shipped value in brackets, ranges as\n"
        "steadySettingsCheck takes them:"}},
  };
  // One or two things per field: a help line in any case, and a working flag if the field takes a
  // value. A field that takes a value and ships as 3 gets " N" after its name and " [3]" after its
  // help.
  for (const SteadyField& f : steady_fields()) {
    const HelpLine help{kSteady, f.flag + (f.takes_value ? " N" : ""),
                        f.help + " [" + std::to_string(f.shipped) + "]"};
    // A field without a value gets its help line only, so some other entry of the table has to set
    // it, or the flag is unknown.
    if (!f.takes_value) {
      flags.push_back(more_help(f.flag.c_str(), help));
      continue;
    }
    // The name pointer and the captured &f both refer into steady_fields(), so its elements must
    // stay in place for as long as the table lives. Building the fields in a local container would
    // break every flag made here.
    flags.push_back({f.flag.c_str(), "a whole number",
                     [&f](Options* o, const std::string& v) {
                       int value;
                       // Leaves before the uninitialised value could be used, and the settings
                       // stay untouched.
                       if (!parse_int(v, INT32_MIN, INT32_MAX, &value)) return false;
                       // Goes through the field's own description, so one lambda body serves all
                       // the fields, whatever member each one sets.
                       set_steady_value(&o->steady_settings, f, value);
                       return true;
                     },
                     help});
  }
  // Added after the loop so that the help shows it below the settings, which read as a
  // continuation of --steady.
  flags.push_back({"--compare",
                   nullptr,
                   switch_on(&Options::compare),
                   {kSteady, "--compare",
                    "replay through both detectors side by side, each frame\n"
                    "through the steady one, then the exact one: INPUT or\n"
                    "--clip (scored against --truth when given, a bundled\n"
                    "clip else against its own pages), or without them\n"
                    "every bundled clip. The exact detector's flags set the\n"
                    "exact one, the steady detector's the steady one. Prints\n"
                    "per clip each detector's sends and scores; --out DIR\n"
                    "writes index.html: each clip's two timelines on one\n"
                    "time axis, the frames each sent, the scores, and what\n"
                    "the steady one held back and why"}});
  return flags;
}

// These rows only store what was asked for. Rules between flags, such as --partial needing
// --shard, cannot be tested here, because a row sees one value at a time and flags may come in any
// order.
std::vector<Flag> corpus_flags() {
  return {
      {"--corpus",
       "a file name",
       name_into(&Options::corpus),
       {kCorpus, "--corpus FILE",
        "replay a set of clips: one a line, CLIP TRUTH\n"
        "[TIMESTAMPS], whitespace between, paths relative to\n"
        "FILE's folder, # starts a comment. Prints each clip's\n"
        "scores, the totals (the median delay over every caught\n"
        "page) and the totals of each condition (a clip's file\n"
        "name up to its first '-'). With --sweep every setting\n"
        "runs over every clip, clip after clip, each decoded\n"
        "once; the best settings are those of the totals;\n"
        "--results has a row a setting: the totals, the flags,\n"
        "then each clip's sends, caught, missed, duplicates,\n"
        "false_sends and median_delay_ms; --out DIR has the heat\n"
        "map of the totals, each clip's timeline under the best\n"
        "setting (clips/) and a table of the clips."}},
      {"--shard",
       "K/N, shard K of N with 1 <= K <= N",
       [](Options* o, const std::string& v) {
         int k, n;
         // The lower bound of 1 and the test k > n together give 1 <= K <= N: "3/8" passes, while
         // "0/8" and "9/8" do not. Both numbers are parsed into locals, so a refused shard leaves
         // the options unchanged.
         if (!parse_pair(v, '/', 1, kMaxShards, &k, &n) || k > n) return false;
         // K is kept counting from 1, as typed. By the rule in the help, shard 3 of 8 has the
         // clips at places 2, 10, 18 and so on, so code that picks clips must subtract 1.
         o->shard = {size_t(k), size_t(n)};
         return o->shard_given = true;
       },
       {kCorpus, "--shard K/N",
        "with --corpus and --partial: replay shard K of N alone,\n"
        "the clips whose place in FILE (from 0) leaves K-1 when\n"
        "divided by N"}},
      {"--partial",
       "a file name",
       name_into(&Options::partial),
       {kCorpus, "--partial FILE",
        "with --shard: write the shard's partial result to FILE\n"
        "(each setting's scores per clip, with every page's\n"
        "delay), not the scores, results or report, which\n"
        "--merge makes of all the shards' files"}},
      {"--records",
       nullptr,
       switch_on(&Options::records),
       {kCorpus, "--records",
        "with --partial: each setting's per-frame records too,\n"
        "which the clips' timelines under the merge's --out need"}},
      {"--merge",
       nullptr,
       switch_on(&Options::merge),
       {kCorpus, "--merge PARTIAL...",
        "put the partial results of a run's shards together:\n"
        "prints, and with --results FILE, --out DIR (and --map)\n"
        "writes, what one run over the whole corpus does; every\n"
        "shard once, all of one run and one md-replay"}},
  };
}

// Holds the entries that really set --log and --out, the names that sweep_flags only describes.
// Removing a row here would leave its help line there without a working flag.
std::vector<Flag> output_flags() {
  return {
      {"--log",
       "a file name",
       name_into(&Options::log),
       {kOutput, "--log FILE",
        "CSV, one row a frame: index, time_ms, accepted, changes,\n"
        "state, min_thr, max_thr, sent"}},
      {"--out",
       "a directory name",
       name_into(&Options::out),
       {kOutput, "--out DIR",
        "sent frames as PNG (halved ones at their halved size),\n"
        "timeline.svg and index.html; an existing DIR is reused and\n"
        "only the tool's own files in it are overwritten"}},
      {"--stages",
       nullptr,
       switch_on(&Options::stages),
       {kOutput, "--stages",
        "with --out: each accepted frame's working image and\n"
        "change mask (stages/) as PNG"}},
      {"--write-sample",
       "a file name",
       name_into(&Options::write_sample),
       {kOutput, "--write-sample FILE",
        "write the bundled clip (--clip) as Y4M and its marked\n"
        "pages beside it (FILE with .truth for .y4m), and stop"}},
      // Asking for the help itself: on no line of it.
      {"--help", nullptr, switch_on(&Options::help), {}},
      {"-h", nullptr, switch_on(&Options::help), {}},
  };
}

// The order of the sections is the order of the help, and within a section the rows keep theirs.
// Since find_flag takes the first entry that can be applied, a name with two such entries would
// answer to the earlier one.
std::vector<Flag> all_flags() {
  std::vector<Flag> table;
  for (const std::vector<Flag>& section :
       {input_flags(), detector_flags(), truth_flags(), sweep_flags(), steady_flags(),
        corpus_flags(), output_flags()})
    table.insert(table.end(), section.begin(), section.end());
  return table;
}

}  // namespace

// Built on the first call and kept until the program ends, so references and pointers into it stay
// good. Building it on demand also avoids relying on the order in which static objects of
// different source files are set up.
const std::vector<Flag>& flag_table() {
  static const std::vector<Flag> table = all_flags();
  return table;
}

// Compares whole names, dashes included, so an abbreviated flag is not found. The pointer returned
// leads into the static table and must not be freed.
const Flag* find_flag(const std::string& name) {
  for (const Flag& f : flag_table())
    if (f.apply && name == f.name) return &f;
  // Null stands for an unknown flag, and also for a name that has help lines but no entry to set
  // it.
  return nullptr;
}

}  // namespace qm_tools
