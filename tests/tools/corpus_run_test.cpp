// md-replay --corpus: the corpus file's grammar, and end to end that a set
// of clips scores as its clips do one by one (the totals, the median delay
// over every caught page, the conditions), with either detector, that each
// clip is decoded once for the whole sweep, and that the report shows the
// set.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "sweep/corpus.h"
#include "tool_run.h"

namespace {

using qm_tools::Corpus;
using tool_run::quote;
using tool_run::read_csv;
using tool_run::Result;
using tool_run::slurp;
using tool_run::spill;
using Row = std::map<std::string, std::string>;

// ---- The corpus file ----------------------------------------------------------

Corpus parsed(const std::string& text, const std::string& folder) {
  Corpus c;
  std::string error;
  EXPECT_TRUE(qm_tools::parse_corpus(text.data(), text.size(), folder, &c, &error)) << error;
  return c;
}

TEST(CorpusFile, FieldsCommentsAndPathsFromItsFolder) {
  const Corpus c = parsed(
      "# phone on the stand\n"
      "\n"
      "lamp-01.y4m lamp-01.truth\n"
      "  sub/shake-desk.y4m\t/abs/shake.truth   times/shake.txt  # handheld\n"
      "   \t \r\n"
      "plain.y4m plain.truth\r\n",
      "set");
  ASSERT_EQ(c.clips.size(), 3u);
  EXPECT_EQ(c.clips[0].line, 3);
  EXPECT_EQ(c.clips[0].name, "lamp-01.y4m");
  EXPECT_EQ(c.clips[0].clip, "set/lamp-01.y4m");
  EXPECT_EQ(c.clips[0].truth, "set/lamp-01.truth");
  EXPECT_EQ(c.clips[0].timestamps, "");
  EXPECT_EQ(c.clips[0].condition, "lamp");
  EXPECT_EQ(c.clips[1].line, 4);
  EXPECT_EQ(c.clips[1].clip, "set/sub/shake-desk.y4m");
  EXPECT_EQ(c.clips[1].truth, "/abs/shake.truth");
  EXPECT_EQ(c.clips[1].timestamps, "set/times/shake.txt");
  EXPECT_EQ(c.clips[1].condition, "shake");
  EXPECT_EQ(c.clips[2].truth, "set/plain.truth") << "a CR before the newline is no part of it";
  EXPECT_EQ(c.clips[2].condition, "plain");
  // In the current folder, paths stay as written.
  EXPECT_EQ(parsed("a-1.y4m a-1.truth\n", "").clips.at(0).clip, "a-1.y4m");
}

TEST(CorpusFile, TheFolderOfItsPath) {
  EXPECT_EQ(qm_tools::folder_of("corpus.txt"), "");
  EXPECT_EQ(qm_tools::folder_of("a/b/corpus.txt"), "a/b");
  EXPECT_EQ(qm_tools::folder_of("/corpus.txt"), "/");
  EXPECT_EQ(qm_tools::condition_of("x.y/dim-lamp-2.y4m"), "dim");
  EXPECT_EQ(qm_tools::condition_of("-odd.y4m"), "");
  EXPECT_EQ(qm_tools::condition_of(".hidden"), ".hidden");
}

struct BadCorpus {
  const char* name;
  const char* text;
  const char* error;
};

class CorpusFileRefused : public testing::TestWithParam<BadCorpus> {};

TEST_P(CorpusFileRefused, NamesTheLine) {
  Corpus c;
  std::string error;
  const std::string text = GetParam().text;
  EXPECT_FALSE(qm_tools::parse_corpus(text.data(), text.size(), "", &c, &error));
  EXPECT_EQ(error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Corpus, CorpusFileRefused,
    testing::Values(
        BadCorpus{"one_field", "a-1.y4m a-1.truth\n# next\nb-1.y4m   # no truth\n",
                  "line 3: \"b-1.y4m\" is not a clip: CLIP TRUTH [TIMESTAMPS]"},
        BadCorpus{"four_fields", "a.y4m a.truth a.txt extra\n",
                  "line 1: \"a.y4m a.truth a.txt extra\" is not a clip: CLIP TRUTH [TIMESTAMPS]"},
        BadCorpus{"only_comments", "# nothing yet\n\n",
                  "no clips: one a line, CLIP TRUTH [TIMESTAMPS]"},
        BadCorpus{"empty", "", "no clips: one a line, CLIP TRUTH [TIMESTAMPS]"}),
    [](const testing::TestParamInfo<BadCorpus>& i) { return std::string(i.param.name); });

// ---- End to end -----------------------------------------------------------------

// Two clips of two conditions, and a third of the first: the bundled clips
// written out with their pages, in a folder of their own.
class CorpusRun : public tool_run::ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    tool_run::fs::create_directories(path("set/clips"));
    ASSERT_EQ(run("--write-sample " + quote(path("set/clips/desk-sample.y4m"))).exit, 0);
    ASSERT_EQ(run("--write-sample " + quote(path("set/clips/lamp-hard.y4m")) + " --clip hard").exit,
              0);
    tool_run::fs::copy(path("set/clips/desk-sample.y4m"), path("set/clips/desk-again.y4m"));
    spill(path("set/clips/desk-again.truth"), "2000-3900 ms\n4900-7900 ms\n");
    spill(path("set/corpus.txt"),
          "# the bundled clips\n"
          "clips/desk-sample.y4m clips/desk-sample.truth\n"
          "clips/lamp-hard.y4m   clips/lamp-hard.truth\n"
          "clips/desk-again.y4m  clips/desk-again.truth\n");
  }

  std::vector<std::string> clips_ = {"clips/desk-sample", "clips/lamp-hard", "clips/desk-again"};
};

// Every caught page's delay in a plain replay's page lines.
std::vector<double> caught_delays(const std::string& out) {
  std::vector<double> delays;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    const size_t at = line.find(": caught by frame ");
    if (at == std::string::npos) continue;
    const size_t comma = line.find(", ", at);
    delays.push_back(std::stod(line.substr(comma + 2)));
  }
  return delays;
}

std::string median_text(std::vector<double> d) {
  if (d.empty()) return "";
  std::sort(d.begin(), d.end());
  const size_t n = d.size();
  const double m = n % 2 ? d[n / 2] : (d[n / 2 - 1] + d[n / 2]) / 2;
  char buf[32];
  std::snprintf(buf, sizeof buf, m == double(int64_t(m)) ? "%.0f" : "%.1f", m);
  return buf;
}

int field(const Row& row, const std::string& name) { return std::stoi(row.at(name)); }

struct SumCase {
  const char* name;
  const char* base;   // the detector and its fixed flags
  const char* sweep;  // --sweep's value
};

class CorpusSums : public CorpusRun, public testing::WithParamInterface<SumCase> {};

// A corpus sweep's every row: each clip's columns are that clip's plain
// replay with the row's flags, the totals their sums, the median delay the
// median of every page the plain replays caught; and the conditions' lines
// the sums of their clips.
TEST_P(CorpusSums, TotalsAreTheSumsOfThePlainReplays) {
  const SumCase& c = GetParam();
  const std::string base = c.base;
  const Result r = run(base + " --corpus " + quote(path("set/corpus.txt")) + " --sweep " + c.sweep +
                       " --results " + quote(path("r.csv")));
  ASSERT_EQ(r.exit, 0) << r.err;
  const std::vector<Row> rows = read_csv(path("r.csv"));
  ASSERT_GE(rows.size(), 2u);
  std::set<std::string> distinct;
  for (const Row& row : rows) {
    SCOPED_TRACE("setting " + row.at("setting") + ": " + row.at("flags"));
    int sums[5] = {};
    std::vector<double> delays;
    for (const std::string& clip : clips_) {
      const Result plain =
          run(base + " " + row.at("flags") + " " + quote(path("set/" + clip + ".y4m")) +
              " --truth " + quote(path("set/" + clip + ".truth")));
      ASSERT_EQ(plain.exit, 0) << plain.err;
      const std::vector<double> d = caught_delays(plain.out);
      delays.insert(delays.end(), d.begin(), d.end());
      const std::string p = clip + ".y4m:";
      EXPECT_EQ(field(row, p + "caught"), int(d.size()));
      EXPECT_EQ(row.at(p + "median_delay_ms"), median_text(d));
      std::smatch sent;
      ASSERT_TRUE(std::regex_search(plain.out, sent, std::regex(" accepted, (\\d+) sent\n")));
      EXPECT_EQ(sent[1].str(), row.at(p + "sends"));
      int k = 0;
      for (const char* col : {"sends", "caught", "missed", "duplicates", "false_sends"})
        sums[k++] += field(row, p + col);
    }
    int k = 0;
    for (const char* col : {"sends", "caught", "missed", "duplicates", "false_sends"})
      EXPECT_EQ(field(row, col), sums[k++]) << col;
    EXPECT_EQ(row.at("median_delay_ms"), median_text(delays));
    distinct.insert(row.at("caught") + "/" + row.at("false_sends") + "/" + row.at("sends"));
  }
  EXPECT_GT(distinct.size(), 1u) << "every setting scored alike: the sums show little";

  // The best setting's conditions: desk is the sample clip twice.
  const size_t at = r.out.find("by condition:\n");
  ASSERT_NE(at, std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  desk (2 clips): ", at), std::string::npos);
  EXPECT_NE(r.out.find("  lamp (1 clip): ", at), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusSums,
                         testing::Values(SumCase{"exact", "--thresholds 20,0",
                                                 "max-thr=60:300:120,send-wait=0:1500:1500"},
                                         SumCase{"steady", "--steady", "guard=0:1:1,hand=0:1:1"}),
                         [](const testing::TestParamInfo<SumCase>& i) {
                           return std::string(i.param.name);
                         });

// Without --sweep: each clip's line, the conditions' and the total, which
// sums them.
TEST_F(CorpusRun, OneSettingPrintsEachClipEachConditionAndTheTotal) {
  const Result r = run("--corpus " + quote(path("set/corpus.txt")));
  ASSERT_EQ(r.exit, 0) << r.err;
  for (const char* line :
       {"  clips/desk-sample.y4m: 80 frames, 2 sent; 2 of 2 pages caught, 0 missed",
        "  clips/lamp-hard.y4m: 180 frames, ", "  clips/desk-again.y4m: 80 frames, 2 sent; 2 of 2",
        "  desk (2 clips): 4 of 4 pages caught, 0 missed, 0 duplicates, 0 false sends",
        "total: 3 clips, 340 frames, "})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
}

// The TIMESTAMPS column times the clip: at half the frame rate, the pages
// in milliseconds lie twice as far.
TEST_F(CorpusRun, ItsTimestampsTimeTheClip) {
  std::string times;
  for (int i = 0; i < 80; ++i) times += std::to_string(i * 200) + "\n";
  spill(path("set/slow.txt"), times);
  spill(path("set/slow.truth"), "3800-7800 ms\n9800-15800 ms\n");
  spill(path("set/slow.corpus"), "clips/desk-sample.y4m slow.truth slow.txt\n");
  const Result r = run("--corpus " + quote(path("set/slow.corpus")));
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_NE(r.out.find("clips/desk-sample.y4m: 80 frames, 2 sent; 2 of 2 pages caught"),
            std::string::npos)
      << r.out;
}

// Each clip is read once for all the settings: a clip that is a pipe can be
// read only once, and a second opening would wait for a writer for ever.
TEST_F(CorpusRun, EachClipIsDecodedOnceForTheWholeSweep) {
  ASSERT_EQ(mkfifo(path("set/clips/desk-pipe.y4m").c_str(), 0600), 0);
  spill(path("set/pipe.corpus"),
        "clips/desk-pipe.y4m clips/desk-sample.truth\nclips/lamp-hard.y4m clips/lamp-hard.truth\n");
  const std::string writer = "cat " + quote(path("set/clips/desk-sample.y4m")) + " >" +
                             quote(path("set/clips/desk-pipe.y4m")) + " & timeout 120 ";
  const Result r =
      run("--corpus " + quote(path("set/pipe.corpus")) +
              " --thresholds 20,0 --sweep max-thr=60:300:60 --out " + quote(path("out")),
          writer);
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_NE(r.out.find("2 clips, 260 frames under 5 settings"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  clips/desk-pipe.y4m: 80 frames, "), std::string::npos) << r.out;
}

// The report: the heat map of the totals, whose cells are the results'
// rows, a row a clip linking to its timeline under the best setting, a row
// a condition, and every picture and link there.
TEST_F(CorpusRun, TheReportShowsTheSetUnderTheBestSetting) {
  const std::string out = path("out");
  const Result r = run("--steady --corpus " + quote(path("set/corpus.txt")) +
                       " --sweep still-share=4:12:4,settle-ms=150:450:300 --out " + quote(out));
  ASSERT_EQ(r.exit, 0) << r.err;
  const std::vector<Row> rows = read_csv(out + "/results.csv");
  ASSERT_EQ(rows.size(), 6u);
  std::string error;
  const auto html = tool_run::parse_xml(slurp(out + "/index.html"), &error);
  ASSERT_FALSE(html.empty()) << error;
  int cells = 0;
  std::set<std::string> refs;
  for (const auto& e : html) {
    if (e.attrs.count("data-setting")) {
      const Row& row = rows.at(size_t(std::stoi(e.attrs.at("data-setting")) - 1));
      EXPECT_EQ(e.attrs.at("data-caught"), row.at("caught"));
      EXPECT_EQ(e.attrs.at("data-false"), row.at("false_sends"));
      ++cells;
    }
    if (e.name == "img") refs.insert(e.attrs.at("src"));
    if (e.name == "a") refs.insert(e.attrs.at("href"));
  }
  EXPECT_EQ(cells, 6);
  for (const char* ref :
       {"clips/clip-001.svg", "clips/clip-002.svg", "clips/clip-003.svg", "results.csv"})
    EXPECT_TRUE(refs.count(ref)) << ref;
  for (const std::string& ref : refs) EXPECT_TRUE(tool_run::fs::exists(out + "/" + ref)) << ref;
  const std::string page = slurp(out + "/index.html");
  EXPECT_NE(page.find("detector: the steady detector"), std::string::npos);
  EXPECT_NE(page.find("<td>desk</td><td>2</td><td>160</td>"), std::string::npos);
  // Each clip's timeline is the steady detector's, its pages hatched.
  const auto svg = tool_run::parse_xml(slurp(out + "/clips/clip-002.svg"), &error);
  ASSERT_FALSE(svg.empty()) << error;
  int pages = 0;
  for (const auto& e : svg) pages += e.attrs.count("class") && e.attrs.at("class") == "page";
  EXPECT_EQ(pages, 3);
}

struct CorpusRefusal {
  const char* name;
  const char* corpus;  // the corpus file's text
  const char* flags;
  int exit;
  const char* message;
};

class CorpusRefused : public CorpusRun, public testing::WithParamInterface<CorpusRefusal> {};

TEST_P(CorpusRefused, OneLine) {
  const CorpusRefusal& c = GetParam();
  spill(path("set/bad.corpus"), c.corpus);
  const Result r = run("--corpus " + quote(path("set/bad.corpus")) + " " + c.flags);
  EXPECT_EQ(r.exit, c.exit) << r.err;
  EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Corpus, CorpusRefused,
    testing::Values(CorpusRefusal{"bad_line",
                                  "clips/desk-sample.y4m clips/desk-sample.truth\nclips/x.y4m\n",
                                  "", 1, "bad.corpus: line 2: \"clips/x.y4m\" is not a clip"},
                    CorpusRefusal{"missing_clip", "clips/none-1.y4m clips/desk-sample.truth\n", "",
                                  1, "set/clips/none-1.y4m: cannot open"},
                    CorpusRefusal{"bad_truth", "clips/desk-sample.y4m clips/desk-sample.y4m\n", "",
                                  1, "desk-sample.y4m: line 1: "},
                    CorpusRefusal{"truth_flag", "clips/desk-sample.y4m clips/desk-sample.truth\n",
                                  "--truth x.truth", 2, "--truth does not go with --corpus"},
                    CorpusRefusal{"input", "clips/desk-sample.y4m clips/desk-sample.truth\n",
                                  "in.y4m", 2, "--corpus lists the clips: give it without INPUT"}),
    [](const testing::TestParamInfo<CorpusRefusal>& i) { return std::string(i.param.name); });

}  // namespace
