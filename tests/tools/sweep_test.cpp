// md-replay --sweep and --truth end to end: each setting of a sweep replays
// exactly as the plain replay with its flags, the scores and the heat map
// say what the logs hold, and bad ranges and truth files are refused with
// one line and the tool's exit codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "cli/options.h"
#include "input/hard_clip.h"
#include "input/sample_clip.h"
#include "motion_detect_c.h"
#include "replay/replay_settings.h"
#include "sweep/sweep_grid.h"
#include "tool_run.h"

namespace {

using tool_run::quote;
using tool_run::read_csv;
using tool_run::Result;
using tool_run::slurp;
using tool_run::spill;
using Row = std::map<std::string, std::string>;

// Raw frames that rest, move and rest again: every frame of a movement
// differs from the one before, every frame of a rest equals it.
std::string raw_frames(int bytes_a_frame) {
  std::string raw;
  for (int f = 0; f < 24; ++f) {
    const bool moving = (f >= 4 && f < 7) || (f >= 14 && f < 16);
    std::string frame(size_t(bytes_a_frame), char(f < 7 ? 0x20 : f < 16 ? 0xc8 : 0x60));
    if (moving)
      for (size_t i = 0; i < frame.size(); ++i) frame[i] = char((i * 37 + size_t(f) * 91) & 0xff);
    raw += frame;
  }
  return raw;
}

struct EqualCase {
  const char* name;
  int raw_bytes;      // a raw frame's bytes, 0 for a bundled clip
  const char* base;   // the input's and the replay's flags, the sweep's too
  const char* sweep;  // --sweep's value, and the sweep's own flags after it
};

class SweepEqualsPlain : public tool_run::ToolTest,
                         public testing::WithParamInterface<EqualCase> {};

// Every setting's per-frame log is byte for byte the --log of the plain
// replay given the sweep's flags and that setting's.
TEST_P(SweepEqualsPlain, EachSettingsLogIsThePlainReplays) {
  const EqualCase& c = GetParam();
  std::string input;
  if (c.raw_bytes) {
    spill(path("in.raw"), raw_frames(c.raw_bytes));
    input = quote(path("in.raw"));
  }
  spill(path("page.truth"), "0-0\n");
  const std::string base = std::string(c.base) + " " + input;
  const Result r = run(base + " --truth " + quote(path("page.truth")) + " --sweep " + c.sweep +
                       " --log " + quote(path("logs")) + " --results " + quote(path("r.csv")));
  ASSERT_EQ(r.exit, 0) << r.err;
  const std::vector<Row> rows = read_csv(path("r.csv"));
  ASSERT_GE(rows.size(), 2u);
  int sends = 0;
  for (const Row& row : rows) {
    char log[32];
    std::snprintf(log, sizeof log, "logs/setting-%04d.csv", std::stoi(row.at("setting")));
    SCOPED_TRACE(row.at("flags"));
    const Result plain = run(base + " " + row.at("flags") + " --log " + quote(path("plain.csv")));
    ASSERT_EQ(plain.exit, 0) << plain.err;
    ASSERT_EQ(slurp(path(log)), slurp(path("plain.csv")));
    sends += std::stoi(row.at("sends"));
  }
  EXPECT_GT(sends, 0) << "no setting sent anything: the comparison shows little";
}

INSTANTIATE_TEST_SUITE_P(
    Sweep, SweepEqualsPlain,
    testing::Values(
        // Explicit thresholds and an initialisation flag, three threads.
        EqualCase{"sample_thresholds", 0, "--thresholds 20,300",
                  "min-thr=10:50:40,send-wait=500:2500:2000 --jobs 3"},
        // Mode thresholds in text-reading mode (full-size frames to send),
        // the working image's size, crop and compare interval swept.
        EqualCase{"hard_modes", 0, "--clip hard --ocr",
                  "dst-height=30:70:40,crop-rate=0:50:50,compare-interval=0:200:200 --jobs 2"},
        // A 4:2:0 frame of odd sizes, read by the sweep as its luma.
        EqualCase{"nv21_odd", 52, "--format nv21 --size 7x5 --fps 10 --thresholds 1,0",
                  "max-thr=0:40:20"},
        EqualCase{"bgr_finger", 9 * 6 * 3, "--format bgr --size 9x6 --fps 10 --finger",
                  "send-wait=0:1000:1000,compare-interval=0:100:100"},
        EqualCase{"uyvy", 6 * 4 * 2, "--format uyvy --size 6x4 --fps 10",
                  "min-thr=1:2:1,max-thr=0:1:1 --jobs 1"},
        // A grey frame one pixel wide halves to no bytes: its sends are
        // still sends.
        EqualCase{"gray_one_wide", 3, "--format gray --size 1x3 --fps 5 --thresholds 1,0",
                  "max-thr=0:1:1,dst-height=1:3:2"}),
    [](const testing::TestParamInfo<EqualCase>& i) { return std::string(i.param.name); });

// ---- The call that ships a setting ----------------------------------------

struct ShipCase {
  const char* name;
  const char* flags;     // the sweep's own flags besides --truth and --sweep
  const char* sweep;     // one setting
  int min_thr, max_thr;  // what the printed call leaves in the record
};

class ShippedCall : public tool_run::ToolTest, public testing::WithParamInterface<ShipCase> {};

// Splits on spaces, for parse_options.
std::vector<std::string> words(const std::string& s) {
  std::vector<std::string> w;
  for (size_t i = 0; i < s.size();) {
    const size_t end = std::min(s.find(' ', i), s.size());
    if (end > i) w.push_back(s.substr(i, end - i));
    i = end + 1;
  }
  return w;
}

// The jniMoveDetectInit that the sweep prints for its best setting, passed
// as an app passes it, leaves the record that setting replayed from: the
// swept and given values, and as thresholds the static record's unless
// --min-thr or --max-thr were given (the replay starts from those scaled
// once more; every accepted frame replaces both, so no send depends on
// them). Where the crop rate keeps no threshold the output says so.
TEST_P(ShippedCall, ThroughInitialisationItGivesTheSettingsRecord) {
  const ShipCase& c = GetParam();
  spill(path("page.truth"), "19-39\n");
  const std::string flags =
      std::string(c.flags) + " --truth " + path("page.truth") + " --sweep " + c.sweep;
  const Result r = run(flags);
  ASSERT_EQ(r.exit, 0) << r.err;
  const size_t at = r.out.find("jniMoveDetectInit(");
  ASSERT_NE(at, std::string::npos) << r.out;
  int a[7];
  ASSERT_EQ(
      std::sscanf(r.out.c_str() + at, "jniMoveDetectInit(%d, %d, %d, %d, %d, %d, %d, nowTime)",
                  &a[0], &a[1], &a[2], &a[3], &a[4], &a[5], &a[6]),
      7)
      << r.out;
  MotionDetection shipped = QM_MOTION_STATIC_DEFAULTS;
  initMotionDetection(&shipped, a[0], a[1], a[2], a[3], a[4], a[5], a[6], 0);

  std::vector<std::string> argv_text = words("md-replay " + flags);
  std::vector<char*> argv;
  for (std::string& w : argv_text) argv.push_back(&w[0]);
  qm_tools::Options base;
  std::string error;
  ASSERT_TRUE(qm_tools::parse_options(int(argv.size()), argv.data(), &base, &error)) << error;
  ASSERT_EQ(base.sweep.size(), 1u);
  const MotionDetection replayed =
      qm_tools::replay_settings(qm_tools::setting_options(base, base.sweep, 0)).initial;
  EXPECT_EQ(shipped.dstHeight, replayed.dstHeight);
  EXPECT_EQ(shipped.cropRate, replayed.cropRate);
  EXPECT_EQ(shipped.minThrWaitTime, replayed.minThrWaitTime);
  EXPECT_EQ(shipped.serverWaitTime, replayed.serverWaitTime);
  EXPECT_EQ(shipped.compareTimer, replayed.compareTimer);
  EXPECT_EQ(shipped.send_state, replayed.send_state);
  EXPECT_EQ(shipped.lastTimer, replayed.lastTimer);
  EXPECT_EQ(shipped.lastMdTimer, replayed.lastMdTimer);
  EXPECT_EQ(shipped.min_thr, c.min_thr);
  EXPECT_EQ(shipped.max_thr, c.max_thr);
  const bool said = r.out.find("initialisation keeps 0 for both thresholds") != std::string::npos;
  EXPECT_EQ(said, c.min_thr == 0) << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Sweep, ShippedCall,
    testing::Values(
        // 26 and 134 are the record's already; the app passes 39 and 200.
        ShipCase{"static_crop", "", "send-wait=500", 26, 134},
        ShipCase{"no_crop", "", "crop-rate=0,compare-interval=200", 26, 134},
        ShipCase{"crop_66", "--min-thr-wait 250", "crop-rate=66,dst-height=60", 26, 134},
        ShipCase{"crop_99", "", "crop-rate=99", 26, 134},
        // Given thresholds are what an app passes: the replay's own record.
        ShipCase{"given", "--min-thr 40 --max-thr 300", "crop-rate=50", 20, 150},
        // Every row cropped: initialisation keeps 0 whatever is passed.
        ShipCase{"crop_all", "", "crop-rate=100", 0, 0}),
    [](const testing::TestParamInfo<ShipCase>& i) { return std::string(i.param.name); });

// ---- Refusals ---------------------------------------------------------------

struct Refusal {
  const char* name;
  const char* truth;  // the truth file's text
  const char* flags;  // "@" is the scratch directory
  int exit;
  const char* message;
};

class Refused : public tool_run::ToolTest, public testing::WithParamInterface<Refusal> {};

TEST_P(Refused, OneLineAndTheExitCode) {
  const Refusal& c = GetParam();
  spill(path("t.truth"), c.truth);
  std::string flags = c.flags;
  for (size_t at; (at = flags.find('@')) != std::string::npos;) flags.replace(at, 1, path(""));
  const Result r = run(flags);
  EXPECT_EQ(r.exit, c.exit) << r.err;
  EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  if (c.exit == 1) {
    EXPECT_NE(r.err.find(".truth: "), std::string::npos) << "names the file";
  }
}

// The sample clip: 80 frames at 10 fps, the last at 7900 ms.
const char kTruth[] = "19-39\n";

INSTANTIATE_TEST_SUITE_P(
    Sweep, Refused,
    testing::Values(
        // --sweep: a bad flag value, exit 2.
        Refusal{"unknown", kTruth, "--truth @t.truth --sweep bogus=1:2:1", 2,
                "--sweep: unknown setting \"bogus\" (settings: min-thr, max-thr, dst-height, "
                "crop-rate, send-wait, compare-interval)"},
        Refusal{"no_range", kTruth, "--truth @t.truth --sweep send-wait", 2,
                "--sweep: send-wait has no range: give send-wait=FIRST:LAST:STEP"},
        Refusal{"not_numbers", kTruth, "--truth @t.truth --sweep send-wait=a:9:1", 2,
                "--sweep: send-wait=a:9:1: a range is FIRST:LAST:STEP (or one VALUE)"},
        Refusal{"empty_range", kTruth, "--truth @t.truth --sweep send-wait=60:5:5", 2,
                "--sweep: send-wait=60:5:5: the range is empty (FIRST above LAST)"},
        Refusal{"zero_step", kTruth, "--truth @t.truth --sweep send-wait=5:60:0", 2,
                "--sweep: send-wait=5:60:0: the step must be 1 or more"},
        Refusal{"negative_step", kTruth, "--truth @t.truth --sweep send-wait=5:60:-5", 2,
                "the step must be 1 or more"},
        Refusal{"out_of_range", kTruth, "--truth @t.truth --sweep crop-rate=0:120:10", 2,
                "--sweep: crop-rate=0:120:10: crop-rate takes percentages from 0 to 100"},
        Refusal{"twice", kTruth, "--truth @t.truth --sweep send-wait=0:9:3,send-wait=1:2:1", 2,
                "--sweep: send-wait is swept twice"},
        Refusal{"empty_item", kTruth, "--truth @t.truth --sweep send-wait=0:9:3,", 2,
                "--sweep: an empty setting"},
        Refusal{"too_many", kTruth,
                "--truth @t.truth --sweep send-wait=1:1000:1,compare-interval=1:11:1", 2,
                "--sweep: 11000 settings, more than the limit of 10000"},
        Refusal{"threshold_alone", kTruth, "--truth @t.truth --sweep min-thr=5:60:5", 2,
                "--sweep: min-thr is swept without --thresholds MIN,MAX for max-thr"},
        Refusal{"no_truth", kTruth, "--sweep send-wait=0:9:3", 2, "--sweep needs --truth FILE"},
        Refusal{"map_not_swept", kTruth,
                "--truth @t.truth --sweep send-wait=0:9:3 --out @r --map crop-rate", 2,
                "--map: crop-rate is not a swept setting"},
        Refusal{"map_empty_name", kTruth,
                "--truth @t.truth --sweep send-wait=0:9:3 --out @r --map send-wait,", 2,
                "--map: an empty name"},
        Refusal{"results_alone", kTruth, "--results @r.csv", 2, "--results goes with --sweep"},
        // --truth: bad input, exit 1, naming the file and its line.
        Refusal{"malformed", "# pages\n\n19-x\n", "--truth @t.truth", 1,
                "t.truth: line 3: \"19-x\" is not a page: FIRST-LAST (frame numbers from 0) or "
                "FIRST-LAST ms"},
        Refusal{"blank_inside_a_number", "1 9-3 9\n", "--truth @t.truth", 1,
                "line 1: \"1 9-3 9\" is not a page"},
        Refusal{"ms_mark_on_start", "1900ms-3900\n", "--truth @t.truth", 1,
                "line 1: \"1900ms-3900\" is not a page"},
        Refusal{"backwards", "39-19\n", "--truth @t.truth", 1,
                "line 1: 39-19 ends before it starts"},
        Refusal{"huge", "0-99999999999\n", "--truth @t.truth", 1,
                "line 1: 0-99999999999 is out of range"},
        Refusal{"overlap", "19-39\n# next\n35-50\n", "--truth @t.truth", 1,
                "lines 1 and 3: the pages overlap (19-39 and 35-50)"},
        Refusal{"overlap_units", "19-39\n3500-4500 ms\n",
                "--truth @t.truth --sweep send-wait=0:9:9", 1,
                "lines 1 and 2: the pages overlap (19-39 and 3500-4500 ms)"},
        Refusal{"past_end", "49-80\n", "--truth @t.truth", 1,
                "line 1: 49-80 reaches past the input's end (80 frames, 0 to 79)"},
        Refusal{"past_end_ms", "4900-8000 ms\n", "--truth @t.truth --sweep send-wait=0:9:9", 1,
                "line 1: 4900-8000 ms reaches past the input's end (its last frame is at 7900 "
                "ms)"},
        Refusal{"no_frame", "1910-1990 ms\n", "--truth @t.truth", 1,
                "line 1: 1910-1990 ms holds no frame"},
        Refusal{"missing", "", "--truth @nothing.truth", 1, "cannot open"}),
    [](const testing::TestParamInfo<Refusal>& i) { return std::string(i.param.name); });

// A plain replay's report keeps the pages around a bad line: the line is
// refused, named on standard error and on the page, the exit status is 1,
// and the other pages are scored, loaded as marks and hatched.
class RefusedLine : public tool_run::ToolTest {};

TEST_F(RefusedLine, AReplayReportKeepsThePagesAroundIt) {
  spill(path("t.truth"), "19-39\n4900-8000 ms\n49-79\n");
  const Result r = run("--truth " + quote(path("t.truth")) + " --out " + quote(path("out")));
  EXPECT_EQ(r.exit, 1) << r.err;
  EXPECT_NE(r.err.find("t.truth: line 2: 4900-8000 ms reaches past the input's end"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_NE(r.out.find("truth: 2 of 2 pages caught"), std::string::npos) << r.out;
  const std::string page = slurp(path("out/index.html"));
  EXPECT_NE(page.find("\"pages\":[[19,39],[49,79]]"), std::string::npos);
  EXPECT_NE(page.find("line 2: 4900-8000 ms reaches past the input&#39;s end"), std::string::npos);
  const std::string svg = slurp(path("out/timeline.svg"));
  int hatched = 0;
  for (size_t at = 0; (at = svg.find("class=\"page\"", at)) != std::string::npos; ++at) ++hatched;
  EXPECT_EQ(hatched, 2);
}

// ---- Scores -----------------------------------------------------------------

struct ScoreCase {
  const char* name;
  const char* truth;
  std::vector<std::string> lines;  // printed after the summary
};

class Scores : public tool_run::ToolTest, public testing::WithParamInterface<ScoreCase> {};

// The sample clip with the static values sends frames 21 (2100 ms) and 51
// (5100 ms); the marked pages decide what each send counts as.
TEST_P(Scores, APlainReplayPrintsThemAndASweepRowHoldsThem) {
  const ScoreCase& c = GetParam();
  spill(path("t.truth"), c.truth);
  const Result r = run("--truth " + quote(path("t.truth")) + " --out " + quote(path("out")));
  ASSERT_EQ(r.exit, 0) << r.err;
  std::string expected;
  for (const std::string& line : c.lines) expected += line + "\n";
  EXPECT_NE(r.out.find("80 frames, 80 accepted, 2 sent\n" + expected), std::string::npos) << r.out;

  // The report shades each page on the timeline and lists the scores.
  std::string error;
  const auto svg = tool_run::parse_xml(slurp(path("out/timeline.svg")), &error);
  ASSERT_FALSE(svg.empty()) << error;
  size_t pages = 0;
  for (const auto& e : svg) pages += e.attrs.count("class") && e.attrs.at("class") == "page";
  EXPECT_EQ(pages, c.lines.size() - 1 - (c.lines.back().find("outside") != std::string::npos));
  EXPECT_NE(slurp(path("out/index.html")).find("Marked pages"), std::string::npos);

  // The same replay as a setting of a sweep (thresholds 20/60 are those
  // the mode table gives) scores the same.
  const Result s = run("--truth " + quote(path("t.truth")) +
                       " --thresholds 20,60 --sweep min-thr=20 --results " + quote(path("r.csv")));
  ASSERT_EQ(s.exit, 0) << s.err;
  const Row row = read_csv(path("r.csv")).at(0);
  const std::string score = "truth: " + row.at("caught") + " of ";
  EXPECT_EQ(c.lines[0].compare(0, score.size(), score), 0) << c.lines[0];
  EXPECT_NE(c.lines[0].find(row.at("missed") + " missed, " + row.at("duplicates") + " duplicate"),
            std::string::npos);
  EXPECT_NE(c.lines[0].find(row.at("false_sends") + " false send"), std::string::npos);
  EXPECT_NE(c.lines[0].find("median " + row.at("median_delay_ms") + " ms, worst " +
                            row.at("worst_delay_ms") + " ms"),
            std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Truth, Scores,
    testing::Values(
        ScoreCase{"duplicate",
                  "# before the hand: nothing moved yet\n0-9\n10-79  # the hand, then both "
                  "pages\n",
                  {"truth: 1 of 2 pages caught, 1 missed, 1 duplicate, 0 false sends; delay "
                   "median 1100 ms, worst 1100 ms",
                   "  page 1 (frames 0-9): missed",
                   "  page 2 (frames 10-79): caught by frame 21, 1100 ms after its start, then 1 "
                   "duplicate"}},
        ScoreCase{"false_send_ms",
                  "2000-2500 ms\n 7000 ms - 7900 ms\n",
                  {"truth: 1 of 2 pages caught, 1 missed, 0 duplicates, 1 false send; delay "
                   "median 100 ms, worst 100 ms",
                   "  page 1 (2000-2500 ms): caught by frame 21, 100 ms after its start",
                   "  page 2 (7000-7900 ms): missed", "  sent outside every page: frame 51"}}),
    [](const testing::TestParamInfo<ScoreCase>& i) { return std::string(i.param.name); });

// ---- The heat map -------------------------------------------------------------

// The rule: most caught, fewest false, fewest duplicates, smallest median
// delay (none ranks last).
bool better(const Row& a, const Row& b) {
  auto key = [](const Row& r) {
    const double median =
        r.at("median_delay_ms").empty() ? 1e300 : std::stod(r.at("median_delay_ms"));
    return std::make_tuple(-std::stoi(r.at("caught")), std::stoi(r.at("false_sends")),
                           std::stoi(r.at("duplicates")), median);
  };
  return key(a) < key(b);
}

class HeatMap : public tool_run::ToolTest {};

TEST_F(HeatMap, ItsCellsAreTheBestRowsOfTheirSettingsAndItsBestCellTheBestRow) {
  spill(path("hard.truth"), "29-59\n69-109\n138-179\n");
  const std::string out = path("out");
  const Result r =
      run("--clip hard --truth " + quote(path("hard.truth")) +
          " --sweep min-thr=20:100:20,max-thr=100:300:100,send-wait=1000:2000:500 --out " +
          quote(out) + " --results " + quote(path("r.csv")));
  ASSERT_EQ(r.exit, 0) << r.err;
  const std::vector<Row> rows = read_csv(path("r.csv"));
  ASSERT_EQ(rows.size(), 45u);
  EXPECT_EQ(slurp(out + "/results.csv"), slurp(path("r.csv")));

  std::string error;
  const auto svg = tool_run::parse_xml(slurp(out + "/heatmap.svg"), &error);
  ASSERT_FALSE(svg.empty()) << error;
  std::vector<const tool_run::XmlElement*> cells;
  std::vector<std::string> fills;  // by cell: its rectangle's colour
  for (const auto& e : svg) {
    if (e.name == "g" && e.attrs.count("class") && e.attrs.at("class").rfind("cell", 0) == 0)
      cells.push_back(&e);
    if (e.name == "rect" && fills.size() < cells.size()) fills.push_back(e.attrs.at("fill"));
  }
  ASSERT_EQ(cells.size(), 15u);  // min-thr across, max-thr down, send-wait within
  ASSERT_EQ(fills.size(), cells.size());

  Row best = rows[0];
  for (const Row& row : rows)
    if (better(row, best)) best = row;
  bool best_marked = false;
  for (size_t n = 0; n < cells.size(); ++n) {
    const tool_run::XmlElement* cell = cells[n];
    const Row& shown = rows.at(size_t(std::stoi(cell->attrs.at("data-setting")) - 1));
    SCOPED_TRACE("cell of setting " + shown.at("setting"));
    EXPECT_EQ(cell->attrs.at("data-covers"), "3");
    EXPECT_EQ(cell->attrs.at("data-caught"), shown.at("caught"));
    EXPECT_EQ(cell->attrs.at("data-false"), shown.at("false_sends"));
    EXPECT_EQ(cell->attrs.at("data-duplicates"), shown.at("duplicates"));
    // No setting with the same two values ranks above the one shown.
    for (const Row& row : rows) {
      if (row.at("min-thr") == shown.at("min-thr") && row.at("max-thr") == shown.at("max-thr")) {
        EXPECT_FALSE(better(row, shown)) << "setting " << row.at("setting");
      }
    }
    // The colour on a fixed scale: red for nothing caught (or worse), green
    // for all three pages and nothing else sent, neither between.
    const int merit = std::stoi(shown.at("caught")) - std::stoi(shown.at("false_sends")) -
                      std::stoi(shown.at("duplicates"));
    const std::string& fill = fills[n];
    EXPECT_EQ(fill == "#d73027", merit <= 0) << fill;
    EXPECT_EQ(fill == "#1a9850", merit == 3) << fill;
    const bool marked = cell->attrs.at("class") == "cell best";
    EXPECT_EQ(marked, !better(best, shown));
    best_marked = best_marked || (marked && shown.at("setting") == best.at("setting"));
  }
  EXPECT_TRUE(best_marked) << "the best row's cell is marked: setting " << best.at("setting");

  // The page: the heat map inline, every picture and every link there.
  const auto html = tool_run::parse_xml(slurp(out + "/index.html"), &error);
  ASSERT_FALSE(html.empty()) << error;
  std::set<std::string> refs;
  bool inline_map = false;
  for (const auto& e : html) {
    if (e.name == "img") refs.insert(e.attrs.at("src"));
    if (e.name == "a") refs.insert(e.attrs.at("href"));
    inline_map =
        inline_map || (e.name == "svg" && e.attrs.count("id") && e.attrs.at("id") == "heat-map");
  }
  EXPECT_TRUE(inline_map);
  char best_timeline[64];
  std::snprintf(best_timeline, sizeof best_timeline, "settings/setting-%04d.svg",
                std::stoi(best.at("setting")));
  EXPECT_TRUE(refs.count(best_timeline)) << best_timeline;
  EXPECT_GE(refs.size(), 15u);
  for (const std::string& ref : refs) EXPECT_TRUE(tool_run::fs::exists(out + "/" + ref)) << ref;
}

TEST_F(HeatMap, OneMappedSettingIsOneRow) {
  spill(path("t.truth"), "19-39\n49-79\n");
  const Result r = run("--truth " + quote(path("t.truth")) +
                       " --sweep max-thr=100:300:100,send-wait=0:1000:500 --thresholds 20,0 "
                       "--map send-wait --out " +
                       quote(path("out")));
  ASSERT_EQ(r.exit, 0) << r.err;
  std::string error;
  const auto svg = tool_run::parse_xml(slurp(path("out/heatmap.svg")), &error);
  ASSERT_FALSE(svg.empty()) << error;
  int cells = 0;
  for (const auto& e : svg)
    if (e.attrs.count("data-covers")) cells += e.attrs.at("data-covers") == "3";
  EXPECT_EQ(cells, 3);
}

// ---- The harder clip ------------------------------------------------------------

class HardClip : public tool_run::ToolTest {};

// Its truth file comes with it. No pair of thresholds catches every page
// without a false send, though some catch them all and some send nothing
// false; a compare interval and a longer send wait together do both.
TEST_F(HardClip, NoThresholdPairAloneCatchesEveryPageWithoutAFalseSend) {
  ASSERT_EQ(run("--write-sample " + quote(path("hard.y4m")) + " --clip hard").exit, 0);
  ASSERT_TRUE(tool_run::fs::exists(path("hard.truth")));
  const std::string clip = quote(path("hard.y4m")) + " --truth " + quote(path("hard.truth"));
  Result r =
      run(clip + " --sweep min-thr=1:397:4,max-thr=0:990:10 --results " + quote(path("r.csv")));
  ASSERT_EQ(r.exit, 0) << r.err;
  const std::vector<Row> rows = read_csv(path("r.csv"));
  ASSERT_EQ(rows.size(), 10000u);
  const int pages = int(std::size(qm_tools::kHardPages));
  bool all_caught = false, none_false = false;
  for (const Row& row : rows) {
    const bool all = std::stoi(row.at("caught")) == pages;
    const bool clean = row.at("false_sends") == "0";
    EXPECT_FALSE(all && clean) << "setting " << row.at("setting") << ": " << row.at("flags");
    all_caught = all_caught || all;
    none_false = none_false || (clean && std::stoi(row.at("caught")) > 0);
  }
  EXPECT_TRUE(all_caught);
  EXPECT_TRUE(none_false);

  r = run(clip + " --thresholds 50,250 --compare-interval 200 --send-wait 1500");
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_NE(r.out.find("truth: 3 of 3 pages caught, 0 missed, 0 duplicates, 0 false sends"),
            std::string::npos)
      << r.out;
}

}  // namespace
