// md-replay --steady end to end: the steady detector's flags are refused
// where they mean nothing and out of range with the library's own words, a
// steady replay of the bundled clips sends and logs what the detector said,
// each setting of a steady sweep is the plain steady replay with its flags,
// the best settings ship as the fields that differ from the shipped ones,
// and the report shows the detector's own timeline.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "steady_detect_c.h"
#include "tool_run.h"

namespace {

using tool_run::quote;
using tool_run::read_csv;
using tool_run::Result;
using tool_run::slurp;
using tool_run::spill;
using Row = std::map<std::string, std::string>;

// ---- Refusals ---------------------------------------------------------------

struct Refusal {
  const char* name;
  const char* flags;    // "@" is the scratch directory
  const char* message;  // the start of the message, before the library's text
  int code;             // the library's refusal, whose text ends the message; 0: none
};

class SteadyRefused : public tool_run::ToolTest, public testing::WithParamInterface<Refusal> {};

TEST_P(SteadyRefused, ExitTwoWithOneLine) {
  const Refusal& c = GetParam();
  spill(path("t.truth"), "19-39\n");
  std::string flags = c.flags;
  for (size_t at; (at = flags.find('@')) != std::string::npos;) flags.replace(at, 1, path(""));
  const Result r = run(flags);
  EXPECT_EQ(r.exit, 2) << r.err;
  std::string expected = std::string("md-replay: ") + c.message;
  if (c.code) {
    ASSERT_STRNE(steadyErrorText(c.code), "");
    expected += steadyErrorText(c.code);
  }
  EXPECT_EQ(r.err.substr(0, expected.size()), expected) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Steady, SteadyRefused,
    testing::Values(
        // The steady detector's flags mean nothing to the exact one.
        Refusal{"cells_alone", "--cells 32", "--cells goes with --steady", 0},
        Refusal{"hand_alone", "--hand 0 --truth @t.truth", "--hand goes with --steady", 0},
        // ... and the exact detector's nothing to the steady one.
        Refusal{"thresholds", "--steady --thresholds 20,60",
                "--thresholds is the exact detector's: it does not go with --steady", 0},
        Refusal{"send_wait", "--steady --send-wait 500", "--send-wait is the exact detector's", 0},
        Refusal{"finger", "--steady --finger", "--finger is the exact detector's", 0},
        // Ranges, as steadySettingsCheck takes them.
        Refusal{"cells_high", "--steady --cells 200", "--cells 200: ", QM_STEADY_E_CELLS},
        Refusal{"cells_low", "--steady --cells=7", "--cells 7: ", QM_STEADY_E_CELLS},
        Refusal{"on_off", "--steady --despeckle 2", "--despeckle 2: ", QM_STEADY_E_DESPECKLE},
        Refusal{"settle_negative", "--steady --settle-ms -1",
                "--settle-ms -1: ", QM_STEADY_E_SETTLE_MS},
        // A range that depends on another field.
        Refusal{"move_below_still", "--steady --still-share 20 --move-share 10",
                "--move-share 10: ", QM_STEADY_E_MOVE_SHARE},
        Refusal{"threshold_max_below_min", "--steady --threshold-min 400",
                "--threshold-max 300: ", QM_STEADY_E_THRESHOLD_MAX},
        Refusal{"not_a_number", "--steady --shake x",
                "bad value for --shake: \"x\" (expected a whole number)", 0},
        // A sweep: every setting checked, the first refused named.
        Refusal{"sweep_range", "--steady --truth @t.truth --sweep cells=64:192:64",
                "--sweep: setting 3 (cells 192): --cells 192: ", QM_STEADY_E_CELLS},
        Refusal{"sweep_pair",
                "--steady --truth @t.truth --move-share 12 --sweep still-share=4:16:4",
                "--sweep: setting 4 (still-share 16): --move-share 12: ", QM_STEADY_E_MOVE_SHARE},
        Refusal{"sweep_exact_name", "--steady --truth @t.truth --sweep min-thr=1:5:1",
                "--sweep: unknown setting \"min-thr\" (settings: cells, cell-rows, average, light, "
                "adaptive, threshold, threshold-min, threshold-max, noise-factor, shake, "
                "despeckle, still-share, move-share, settle-ms, send-wait-ms, guard, guard-level, "
                "hand, hand-share, ocr, guard-search, guard-print, hand-follow, creep-level, "
                "hand-watch, quick-learn, creep-pace)",
                0},
        Refusal{"sweep_steady_name_exact", "--truth @t.truth --sweep cells=8:16:8",
                "--sweep: unknown setting \"cells\" (settings: min-thr, max-thr", 0},
        Refusal{"ocr_twice", "--steady --ocr --truth @t.truth --sweep ocr=0:1:1",
                "--sweep: ocr is swept: leave out --ocr", 0}),
    [](const testing::TestParamInfo<Refusal>& i) { return std::string(i.param.name); });

// ---- Replays ------------------------------------------------------------------

struct ClipCase {
  const char* name;
  const char* flags;
  int frames;
};

class SteadyClip : public tool_run::ToolTest, public testing::WithParamInterface<ClipCase> {};

// The log's rows are the frames, its sends the printed ones, each a state
// and a held reason the library names; a send is never held.
TEST_P(SteadyClip, SendsAndLogsWhatTheDetectorSaid) {
  const ClipCase& c = GetParam();
  const Result r = run(std::string("--steady ") + c.flags + " --log " + quote(path("log.csv")));
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_NE(r.out.find("detector: the steady detector"), std::string::npos) << r.out;
  const std::vector<Row> rows = read_csv(path("log.csv"));
  ASSERT_EQ(rows.size(), size_t(c.frames));
  EXPECT_EQ(slurp(path("log.csv")).substr(0, slurp(path("log.csv")).find('\n')),
            "index,time_ms,state,held,sent,changed,light,noise,threshold,skin,page_difference,"
            "still_ms");
  const std::set<std::string> states = {"moving", "settling", "settled", "rest"};
  const std::set<std::string> reasons = {"none", "not settled", "too soon", "same page", "hand"};
  int sends = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE("frame " + row.at("index"));
    EXPECT_TRUE(states.count(row.at("state"))) << row.at("state");
    EXPECT_TRUE(reasons.count(row.at("held"))) << row.at("held");
    if (row.at("sent") != "1") continue;
    ++sends;
    EXPECT_EQ(row.at("held"), "none");
    EXPECT_NE(r.out.find("sent frame " + row.at("index") + " at " + row.at("time_ms") + " ms"),
              std::string::npos);
  }
  EXPECT_GT(sends, 0);
  EXPECT_NE(r.out.find(std::to_string(c.frames) + " frames, " + std::to_string(c.frames) +
                       " accepted, " + std::to_string(sends) + " sent"),
            std::string::npos)
      << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Steady, SteadyClip,
    testing::Values(ClipCase{"sample", "", 80}, ClipCase{"hard", "--clip hard", 180},
                    ClipCase{"sample_tuned", "--cells 32 --settle-ms 400 --ocr", 80}),
    [](const testing::TestParamInfo<ClipCase>& i) { return std::string(i.param.name); });

class SteadySweep : public tool_run::ToolTest {};

// Each setting's log is byte for byte the plain steady replay's with that
// setting's flags, --ocr among them.
TEST_F(SteadySweep, EachSettingsLogIsThePlainReplays) {
  spill(path("t.truth"), "19-39\n49-79\n");
  const std::string base = "--steady --clip hard --still-share 6";
  const Result r = run(base + " --truth " + quote(path("t.truth")) +
                       " --sweep settle-ms=100:400:300,hand=0:1:1,ocr=0:1:1 --jobs 3 --log " +
                       quote(path("logs")) + " --results " + quote(path("r.csv")));
  ASSERT_EQ(r.exit, 0) << r.err;
  const std::vector<Row> rows = read_csv(path("r.csv"));
  ASSERT_EQ(rows.size(), 8u);
  std::set<std::string> logs;
  for (const Row& row : rows) {
    char log[32];
    std::snprintf(log, sizeof log, "logs/setting-%04d.csv", std::stoi(row.at("setting")));
    SCOPED_TRACE(row.at("flags"));
    const Result plain = run(base + " " + row.at("flags") + " --log " + quote(path("plain.csv")));
    ASSERT_EQ(plain.exit, 0) << plain.err;
    ASSERT_EQ(slurp(path(log)), slurp(path("plain.csv")));
    logs.insert(slurp(path(log)));
  }
  EXPECT_GT(logs.size(), 1u) << "every setting logged the same: the comparison shows little";
}

// The call to ship: the fields that differ from the shipped settings as C
// assignments, the swept and the fixed ones alike, and nothing else.
TEST_F(SteadySweep, TheBestShipAsTheFieldsThatDifferFromTheShipped) {
  spill(path("t.truth"), "19-39\n49-79\n");
  SteadySettingsQM shipped;
  steadySettingsDefaults(&shipped);
  const std::string cells = std::to_string(shipped.cells);
  const Result r =
      run("--steady --cell-rows 8 --truth " + quote(path("t.truth")) + " --sweep cells=" + cells +
          ",still-share=" + std::to_string(shipped.stillShare + 2));
  ASSERT_EQ(r.exit, 0) << r.err;
  const std::string ship =
      "    SteadySettingsQM s; steadySettingsDefaults(&s);\n    s.cellRows = 8;\n"
      "    s.stillShare = " +
      std::to_string(shipped.stillShare + 2) +
      ";\n    SteadyDetectorQM* d = steadyDetectorCreate(&s, &err);\n";
  EXPECT_NE(r.out.find(ship), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("s.cells ="), std::string::npos) << "cells is at its shipped value";
}

// The report: which detector with which settings, and the detector's own
// timeline: the changed share against both shares, the light, the noise and
// the threshold, a band for each reason a send was held.
TEST_F(SteadySweep, AReplaysReportShowsTheSteadyTimeline) {
  const Result r = run("--steady --clip hard --cells 48 --out " + quote(path("out")) + " --log " +
                       quote(path("log.csv")));
  ASSERT_EQ(r.exit, 0) << r.err;
  const std::string html = slurp(path("out/index.html"));
  EXPECT_NE(html.find("detector: the steady detector"), std::string::npos);
  EXPECT_NE(html.find("changed from the shipped: cells 48"), std::string::npos);
  std::string error;
  const auto svg = tool_run::parse_xml(slurp(path("out/timeline.svg")), &error);
  ASSERT_FALSE(svg.empty()) << error;
  std::set<std::string> ids, held_values;
  int send_lines = 0;
  for (const auto& e : svg) {
    if (e.attrs.count("id")) ids.insert(e.attrs.at("id"));
    if (e.attrs.count("class") && e.attrs.at("class") == "held")
      held_values.insert(e.attrs.at("data-value"));
    send_lines += e.attrs.count("class") && e.attrs.at("class") == "send";
  }
  for (const char* id :
       {"changed", "still_share", "move_share", "light", "noise", "threshold", "held", "states"})
    EXPECT_TRUE(ids.count(id)) << id;
  // The reasons banded are those the log holds.
  const std::vector<std::string> names = {"none", "not settled", "too soon", "same page", "hand"};
  std::set<std::string> logged;
  int sends = 0;
  for (const Row& row : read_csv(path("log.csv"))) {
    const size_t code =
        size_t(std::find(names.begin(), names.end(), row.at("held")) - names.begin());
    if (code > 0 && code < names.size()) logged.insert(std::to_string(code));
    sends += row.at("sent") == "1";
  }
  EXPECT_EQ(held_values, logged);
  EXPECT_EQ(send_lines, sends);
}

}  // namespace
