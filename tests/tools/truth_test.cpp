// The pieces a sweep's verdict rests on: the truth file's accepted forms,
// the scores of sends against pages, the ranking rule and the order of a
// grid's settings. (What the tool refuses, and how, is in sweep_test.)
#include "truth/truth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "cli/options.h"
#include "report/mark_pages.h"
#include "sweep/sweep_grid.h"
#include "truth/sweep_ranking.h"

namespace {

using namespace qm_tools;

Truth parse(const std::string& text) {
  Truth t;
  std::string error;
  EXPECT_TRUE(parse_truth(text.data(), text.size(), &t, &error)) << error;
  return t;
}

TEST(TruthFile, AcceptsTheFormsAPersonWrites) {
  const Truth t = parse(
      "# pages of chapter 1\n"
      "\n"
      "3-5\n"
      "  10 - 12   # blanks around the numbers\r\n"
      "2000 - 3000 ms\n"
      "4000ms-4500ms\n"
      "5000-5000ms\n");
  ASSERT_EQ(t.pages.size(), 5u);
  const struct {
    int line;
    bool ms;
    int64_t first, last;
  } kWant[] = {{3, false, 3, 5},
               {4, false, 10, 12},
               {5, true, 2000, 3000},
               {6, true, 4000, 4500},
               {7, true, 5000, 5000}};
  for (size_t i = 0; i < t.pages.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(t.pages[i].line, kWant[i].line);
    EXPECT_EQ(t.pages[i].ms, kWant[i].ms);
    EXPECT_EQ(t.pages[i].first, kWant[i].first);
    EXPECT_EQ(t.pages[i].last, kWant[i].last);
  }
}

// Ten frames 100 ms apart; pages of both kinds; sends that catch, repeat,
// miss and fall outside.
TEST(TruthScore, CountsCatchesDuplicatesFalseSendsAndDelays) {
  std::vector<int64_t> times;
  for (int i = 0; i < 10; ++i) times.push_back(i * 100);
  const Truth t = parse("1-2\n4-5\n650-850 ms\n9-9\n");
  std::string error;
  ASSERT_TRUE(check_truth(t, times, &error)) << error;
  // Frame 0 is outside every page, 2 catches page 1 (its start is frame 1,
  // 100 ms), 5 catches page 2 (delay 100), 7 and 8 fall in the millisecond
  // page (650 ms on: delay 50, then a duplicate), 9 is never sent.
  const TruthScore s = score_sends(t, times, {{0, 0}, {2, 200}, {5, 500}, {7, 700}, {8, 800}});
  EXPECT_EQ(s.sends, 5);
  EXPECT_EQ(s.caught, 3);
  EXPECT_EQ(s.missed, 1);
  EXPECT_EQ(s.duplicates, 1);
  EXPECT_EQ(s.false_sends, 1);
  EXPECT_EQ(s.false_frames, std::vector<int64_t>{0});
  ASSERT_EQ(s.pages.size(), 4u);
  EXPECT_EQ(s.pages[0].delay_ms, 100);
  EXPECT_EQ(s.pages[1].delay_ms, 100);
  EXPECT_EQ(s.pages[2].delay_ms, 50);
  EXPECT_EQ(s.pages[2].duplicates, 1);
  EXPECT_FALSE(s.pages[3].caught);
  EXPECT_TRUE(s.has_delay);
  EXPECT_EQ(s.median_delay_ms, 100);
  EXPECT_EQ(s.worst_delay_ms, 100);

  // An even count of caught pages: the median lies between the middle two.
  const TruthScore two = score_sends(t, times, {{1, 100}, {5, 500}});
  EXPECT_EQ(two.median_delay_ms, 50);
  EXPECT_EQ(delay_text(two.median_delay_ms), "50");
  EXPECT_EQ(delay_text(25.5), "25.5");

  const TruthScore none = score_sends(t, times, {});
  EXPECT_EQ(none.missed, 4);
  EXPECT_FALSE(none.has_delay);
}

// A replay keeps the pages it can: each bad line is refused with the reason
// the whole file would have been refused for, and the lines around it stay.
TEST(TruthFile, AReplayKeepsThePagesAroundABadLine) {
  std::vector<int64_t> times;  // ten frames 100 ms apart
  for (int i = 0; i < 10; ++i) times.push_back(i * 100);
  const struct {
    const char* name;
    const char* text;
    std::vector<int> kept;  // their lines
    std::vector<std::string> refused;
  } kCases[] = {
      {"good", "0-2\n400-500 ms\n", {1, 2}, {}},
      {"malformed", "0-2\n4-x\n6-7\n", {1, 3}, {"line 2: \"4-x\" is not a page"}},
      {"backwards", "5-3\n6-7\n", {2}, {"line 1: 5-3 ends before it starts"}},
      {"overlap_same_kind",
       "2-4\n# a later one\n3-6\n7-8\n",
       {1, 4},
       {"lines 1 and 3: the pages overlap (2-4 and 3-6)"}},
      {"overlap_an_earlier_line",
       "5-6\n1-8\n",
       {1},
       {"lines 1 and 2: the pages overlap (5-6 and 1-8)"}},
      {"overlap_units",
       "2-4\n350-450 ms\n6-7\n",
       {1, 3},
       {"lines 1 and 2: the pages overlap (2-4 and 350-450 ms)"}},
      {"past_end_ms",
       "0-2\n800-1000 ms\n",
       {1},
       {"line 2: 800-1000 ms reaches past the input's end (its last frame is at 900 ms)"}},
      {"past_end",
       "3-10\n0-2\n",
       {2},
       {"line 1: 3-10 reaches past the input's end (10 frames, 0 to 9)"}},
      {"no_frame", "0-2\n310-390 ms\n", {1}, {"line 2: 310-390 ms holds no frame"}},
      {"all_bad", "x\n20-30\n", {}, {"line 1: \"x\" is not a page", "line 2: 20-30 reaches"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const KeptTruth read = parse_truth_keeping(c.text, std::strlen(c.text));
    const KeptTruth fit = fit_truth_keeping(read.truth, times);
    std::vector<int> kept;
    for (const TruthPage& p : fit.truth.pages) kept.push_back(p.line);
    EXPECT_EQ(kept, c.kept);
    std::vector<std::string> refused = read.refused;
    refused.insert(refused.end(), fit.refused.begin(), fit.refused.end());
    ASSERT_EQ(refused.size(), c.refused.size());
    for (size_t k = 0; k < refused.size(); ++k)
      EXPECT_EQ(refused[k].rfind(c.refused[k], 0), 0u) << refused[k];
    // The whole file is refused exactly when some line is.
    Truth whole;
    std::string error;
    const bool ok = parse_truth(c.text, std::strlen(c.text), &whole, &error) &&
                    check_truth(whole, times, &error);
    EXPECT_EQ(ok, c.refused.empty()) << error;
    if (!ok) {
      EXPECT_NE(std::find(refused.begin(), refused.end(), error), refused.end()) << error;
    }
  }
}

TruthScore score(int caught, int false_sends, int duplicates, double median) {
  TruthScore s;
  s.caught = caught;
  s.false_sends = false_sends;
  s.duplicates = duplicates;
  s.has_delay = median >= 0;
  s.median_delay_ms = median;
  return s;
}

// A report's marks start from the truth's pages as frame ranges in frame
// order, a millisecond range as the frames stamped inside it; the saved file
// is named after the input; the data stands as it is inside a script element.
TEST(MarkedInTheBrowser, PagesAsFrameRangesTheFileNameAndTheData) {
  const std::vector<int64_t> times = {0, 15, 33, 38, 41, 60, 75};
  const std::vector<FrameRange> ranges =
      truth_frame_ranges(parse("30-41 ms\n0-1\n70-90 ms\n"), times);
  ASSERT_EQ(ranges.size(), 3u);
  const int64_t kWant[][2] = {{0, 1}, {2, 4}, {6, 6}};
  for (size_t k = 0; k < ranges.size(); ++k) {
    EXPECT_EQ(ranges[k].first, kWant[k][0]) << k;
    EXPECT_EQ(ranges[k].last, kWant[k][1]) << k;
  }

  const struct {
    const char* input;
    const char* clip;
    const char* file;
  } kNames[] = {{"", "hard", "hard.truth"},           {"-", "sample", "input.truth"},
                {"clips/desk.y4m", "", "desk.truth"}, {"a.b/clip", "", "clip.truth"},
                {"/x/.hidden", "", ".hidden.truth"},  {"raw.v1.nv21", "", "raw.v1.truth"}};
  for (const auto& c : kNames) {
    Options o;
    o.input = c.input;
    o.clip = c.clip;
    EXPECT_EQ(truth_file_name(o), c.file) << c.input;
  }

  MarkingData d;
  d.input = "</script><b>&\"\n";
  d.frame_times = {0, 100};
  d.geometry = {true, 900, 360, 70, 48, 810, 266, 0, 100.5};
  d.pages = {{0, 1}};
  const std::vector<FrameRun> staged = frame_runs({1, 3, 4, 5});
  const std::string json = marking_json(d, staged, {});
  EXPECT_EQ(json.find_first_of("<>&"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("input":"\u003c/script\u003e\u003cb\u003e\u0026\"\u000a")"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find(R"("t0":0,"t1":100.5})"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("times":[0,100])"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("pages":[[0,1]])"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("frames":[[1,1],[3,5]]})"), std::string::npos) << json;
}

// Each key decides only where the ones before it tie; no delay ranks last.
TEST(Ranking, CaughtThenFalseThenDuplicatesThenMedianDelay) {
  const std::vector<TruthScore> from_best = {
      score(3, 0, 0, 100), score(3, 0, 0, 200), score(3, 0, 1, 0),
      score(3, 1, 0, 0),   score(2, 0, 0, 0),   score(0, 0, 0, -1),
  };
  for (size_t a = 0; a < from_best.size(); ++a)
    for (size_t b = 0; b < from_best.size(); ++b)
      EXPECT_EQ(ranks_above(from_best[a], from_best[b]), a < b) << a << " against " << b;

  const std::vector<TruthScore> scores = {score(2, 1, 0, 100), score(3, 1, 0, 300),
                                          score(3, 1, 0, 300), score(3, 2, 0, 0)};
  EXPECT_EQ(best_settings(scores), (std::vector<size_t>{1, 2}));
}

// The first name varies slowest; each setting stands for the plain replay
// with its values in place.
TEST(SweepGrid, SettingsInNestedOrderAndTheirFlags) {
  SweepGrid g;
  std::string error;
  ASSERT_TRUE(parse_sweep("min-thr=5:15:5,send-wait=100,compare-interval=0:10:10", &g, &error))
      << error;
  ASSERT_EQ(g.size(), 6u);
  EXPECT_EQ(setting_values(g, 0), (std::vector<int>{5, 100, 0}));
  EXPECT_EQ(setting_values(g, 1), (std::vector<int>{5, 100, 10}));
  EXPECT_EQ(setting_values(g, 5), (std::vector<int>{15, 100, 10}));
  Options base;
  base.thresholds_max = 400;
  EXPECT_EQ(setting_flags(base, g, 3), "--thresholds 10,400 --send-wait 100 --compare-interval 10");
  const Options o = setting_options(base, g, 3);
  EXPECT_TRUE(o.explicit_thresholds && o.initialise);
  EXPECT_EQ(o.compare_interval, 10);
}

}  // namespace
