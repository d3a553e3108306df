// md-replay --compare end to end: what it refuses, each detector's sends and
// sent frames those of its plain replay with the same flags (bundled clips,
// a Y4M file, a recording), the page (well formed, both timelines of a clip
// on one time axis, each send under its detector with what it was against
// the marked pages, what the steady detector held back and why), and the
// pieces the page is made of: the sends' verdicts and the stretches held
// back.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "report/steady_notes.h"
#include "steady_detect_c.h"
#include "tool_run.h"
#include "truth/send_verdict.h"
#include "truth/truth.h"

namespace {

using tool_run::quote;
using tool_run::read_csv;
using tool_run::Result;
using tool_run::slurp;
using tool_run::spill;
using tool_run::XmlElement;
namespace fs = std::filesystem;

std::string attr(const XmlElement& e, const char* name) {
  const auto it = e.attrs.find(name);
  return it == e.attrs.end() ? "" : it->second;
}

// The frames a plain replay printed as sent, in order.
std::vector<std::string> printed_sends(const std::string& out) {
  std::vector<std::string> frames;
  const std::regex sent("sent frame (\\d+) at -?\\d+ ms:");
  for (std::sregex_iterator it(out.begin(), out.end(), sent), end; it != end; ++it)
    frames.push_back((*it)[1]);
  return frames;
}

// A detector's column of a clip's section: from its element to the next
// column's, or to the section's end.
std::string column_of(const std::string& page, const std::string& clip, const std::string& side) {
  const size_t at = page.find("id=\"" + clip + "-" + side + "\"");
  if (at == std::string::npos) return "";
  const std::string end = side == "exact" ? "id=\"" + clip + "-steady\"" : "</section>";
  return page.substr(at, page.find(end, at) - at);
}

// ---- Refusals ---------------------------------------------------------------

struct Refusal {
  const char* name;
  const char* flags;    // "@" is the scratch directory
  const char* message;  // the start of the message, before the library's text
  int code;             // the library's refusal, whose text ends the message; 0: none
};

class CompareRefused : public tool_run::ToolTest, public testing::WithParamInterface<Refusal> {};

TEST_P(CompareRefused, ExitTwoWithOneLine) {
  const Refusal& c = GetParam();
  spill(path("t.truth"), "19-39\n");
  std::string flags = c.flags;
  for (size_t at; (at = flags.find('@')) != std::string::npos;) flags.replace(at, 1, path(""));
  const Result r = run(flags);
  EXPECT_EQ(r.exit, 2) << r.err;
  const std::string expected =
      std::string("md-replay: ") + c.message + (c.code ? steadyErrorText(c.code) : "");
  EXPECT_EQ(r.err.substr(0, expected.size()), expected) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Compare, CompareRefused,
    testing::Values(
        // One replay per detector: no third detector, no other mode.
        Refusal{"steady", "--compare --steady", "--steady does not go with --compare", 0},
        Refusal{"sweep", "--compare --clip hard --truth @t.truth --sweep send-wait=0:500:500",
                "--sweep does not go with --compare", 0},
        Refusal{"log", "--compare --log @l.csv", "--log does not go with --compare", 0},
        Refusal{"stages", "--compare --stages --out @o", "--stages does not go with --compare", 0},
        // The bundled clips bring their own marked pages.
        Refusal{"truth_alone", "--compare --truth @t.truth",
                "--truth with --compare needs INPUT or --clip", 0},
        // The steady detector's settings are still the library's to check.
        Refusal{"steady_range", "--compare --cells 200", "--cells 200: ", QM_STEADY_E_CELLS}),
    [](const testing::TestParamInfo<Refusal>& i) { return std::string(i.param.name); });

// ---- Each detector as its plain replay ----------------------------------------

struct SameCase {
  const char* name;
  const char* input;   // in the scratch directory; "" the bundled clips
  const char* common;  // flags both detectors take
  const char* exact;   // the exact detector's flags
  const char* steady;  // the steady detector's
};

class CompareSends : public tool_run::ToolTest, public testing::WithParamInterface<SameCase> {
 protected:
  // The clip's Y4M and marks, and the recording made of it.
  bool prepare(const std::string& input) {
    run("--write-sample " + quote(path("sample.y4m")));
    run("--write-sample " + quote(path("hard.y4m")) + " --clip hard");
    if (input != "sample.mkv") return true;
    if (std::system("ffmpeg -version >/dev/null 2>&1") != 0) return false;
    const std::string cmd = "ffmpeg -nostdin -loglevel error -y -i " + quote(path("sample.y4m")) +
                            " -c:v ffv1 " + quote(path(input));
    return std::system(cmd.c_str()) == 0;
  }
};

// The frames each detector sent, in the page's order, are those its plain
// replay sends, and their pictures are byte for byte the plain replay's:
// each detector saw every frame as it would alone.
TEST_P(CompareSends, EachDetectorSendsWhatItsPlainReplaySends) {
  const SameCase& c = GetParam();
  const std::string input = c.input;
  if (!prepare(input)) GTEST_SKIP() << "ffmpeg not installed";
  const std::string in = input.empty() ? "" : quote(path(input)) + " ";
  const Result r = run("--compare " + in + c.common + " " + c.exact + " " + c.steady + " --out " +
                       quote(path("cmp")));
  if (input == "sample.mkv" && r.err.find("no FFmpeg support") != std::string::npos)
    GTEST_SKIP() << "this md-replay has no FFmpeg support";
  ASSERT_EQ(r.exit, 0) << r.err;
  std::string error;
  const auto page = tool_run::parse_xml(slurp(path("cmp/index.html")), &error);
  ASSERT_FALSE(page.empty()) << error;
  const std::vector<std::string> clips = input.empty() ? std::vector<std::string>{"sample", "hard"}
                                                       : std::vector<std::string>{"input"};
  int sends = 0;
  for (const std::string& clip : clips) {
    const std::string source = input.empty() ? "--clip " + clip + " " : in;
    for (const std::string side : {"exact", "steady"}) {
      SCOPED_TRACE(clip + ", " + side);
      const std::string flags = side == "exact" ? c.exact : std::string("--steady ") + c.steady;
      const Result plain = run(source + c.common + " " + flags + " --out " + quote(path(side)));
      ASSERT_EQ(plain.exit, 0) << plain.err;
      std::vector<std::string> shown;
      const std::string figure = clip + "-" + side + "-send-";
      for (const XmlElement& e : page)
        if (attr(e, "id").rfind(figure, 0) == 0) shown.push_back(attr(e, "data-frame"));
      EXPECT_EQ(shown, printed_sends(plain.out));
      for (const std::string& frame : shown) {
        char png[48];
        std::snprintf(png, sizeof png, "/sends/frame-%06d.png", std::stoi(frame));
        EXPECT_EQ(slurp(path("cmp/" + clip + "/" + side + png)), slurp(path(side + png)))
            << "frame " << frame;
      }
      sends += int(shown.size());
      fs::remove_all(path(side));
    }
  }
  EXPECT_GT(sends, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Compare, CompareSends,
    testing::Values(SameCase{"bundled", "", "", "", ""},
                    SameCase{"flags", "hard.y4m", "", "--send-wait 500 --compare-interval 100",
                             "--settle-ms 250 --guard 0"},
                    SameCase{"ocr", "sample.y4m", "--ocr", "--thresholds 20,120", "--cells 48"},
                    SameCase{"recording", "sample.mkv", "", "", ""}),
    [](const testing::TestParamInfo<SameCase>& i) { return std::string(i.param.name); });

// ---- The page -----------------------------------------------------------------

class ComparePage : public tool_run::ToolTest {};

// Well formed, every picture and link there; per clip the two timelines on
// one time axis; each send's caption what the plain replay's scores say of
// it; the steady detector's stretches held back those of its log.
TEST_F(ComparePage, ShowsBothDetectorsOfEachClipOnOneAxis) {
  run("--write-sample " + quote(path("sample.y4m")));
  run("--write-sample " + quote(path("hard.y4m")) + " --clip hard");
  const Result r = run("--compare --out " + quote(path("cmp")));
  ASSERT_EQ(r.exit, 0) << r.err;
  const std::string html = slurp(path("cmp/index.html"));
  std::string error;
  const auto page = tool_run::parse_xml(html, &error);
  ASSERT_FALSE(page.empty()) << error;
  EXPECT_NE(html.find("pick the steady detector"), std::string::npos);
  std::map<std::string, std::vector<const XmlElement*>> timelines;
  for (const XmlElement& e : page) {
    for (const char* link : {"src", "href"}) {
      const std::string to = attr(e, link);
      if (!to.empty() && to[0] != '#') {
        EXPECT_TRUE(fs::exists(path("cmp/" + to))) << to;
      }
    }
    if (attr(e, "class") == "timeline") timelines[attr(e, "id").substr(0, 4)].push_back(&e);
  }
  ASSERT_EQ(timelines.size(), 2u);
  for (const auto& [clip, pair] : timelines) {
    ASSERT_EQ(pair.size(), 2u) << clip;
    for (const char* a : {"width", "data-left", "data-plot-width", "data-t0", "data-t1"})
      EXPECT_EQ(attr(*pair[0], a), attr(*pair[1], a)) << clip << " " << a;
  }
  for (const char* clip : {"sample", "hard"}) {
    for (const char* side : {"exact", "steady"}) {
      SCOPED_TRACE(std::string(clip) + ", " + side);
      const bool steady = std::string(side) == "steady";
      const std::string part = column_of(html, clip, side);
      const std::string log = path(std::string(side) + ".csv");
      const Result plain = run(std::string("--clip ") + clip + " --truth " +
                               quote(path(std::string(clip) + ".truth")) +
                               (steady ? " --steady --log " + quote(log) : ""));
      ASSERT_EQ(plain.exit, 0) << plain.err;
      // "page 2 (frames 49-79): caught by frame 51, 200 ms after its start"
      const std::regex caught(
          "page (\\d+) \\(frames [\\d-]+\\): caught by frame (\\d+), (\\d+) ms");
      for (std::sregex_iterator it(plain.out.begin(), plain.out.end(), caught), end; it != end;
           ++it) {
        const std::smatch& m = *it;
        EXPECT_NE(part.find("#" + m[2].str() + " at "), std::string::npos) << m[0];
        EXPECT_NE(part.find(": page " + m[1].str() + ", " + m[3].str() + " ms after its start"),
                  std::string::npos)
            << m[0];
      }
      const std::regex outside("sent outside every page: frames? ([\\d, ]+)"), number("\\d+");
      std::smatch m;
      if (std::regex_search(plain.out, m, outside)) {
        const std::string frames = m[1];
        for (std::sregex_iterator it(frames.begin(), frames.end(), number), end; it != end; ++it)
          EXPECT_NE(part.find("#" + it->str() + " at "), std::string::npos);
      }
      if (!steady) {
        EXPECT_EQ(part.find("class=\"held\""), std::string::npos);
        continue;
      }
      // Each stretch held back, as the log has it, and nothing else.
      const std::vector<std::map<std::string, std::string>> rows = read_csv(log);
      // The held reasons as the log names them (steadyHeldText), by code.
      const std::map<std::string, std::string> reason_of = {
          {"2", "too soon"}, {"3", "same page"}, {"4", "hand"}};
      const std::map<std::string, std::string> said = {
          {"2", "too soon"}, {"3", "the same page"}, {"4", "a hand"}};
      std::set<size_t> covered;
      const std::regex held(
          "<li data-held=\"(\\d)\" data-first=\"(\\d+)\" data-last=\"(\\d+)\"[^>]*>([^<]*)</li>");
      for (std::sregex_iterator it(part.begin(), part.end(), held), end; it != end; ++it) {
        const std::string code = (*it)[1], text = (*it)[4];
        ASSERT_TRUE(reason_of.count(code)) << code;
        EXPECT_NE(text.find(": " + said.at(code)), std::string::npos) << text;
        for (size_t f = std::stoul((*it)[2]); f <= std::stoul((*it)[3]) && f < rows.size(); ++f) {
          EXPECT_EQ(rows[f].at("held"), reason_of.at(code)) << "frame " << f;
          covered.insert(f);
        }
      }
      for (size_t f = 0; f < rows.size(); ++f)
        if (rows[f].at("held") == "too soon" || rows[f].at("held") == "same page" ||
            rows[f].at("held") == "hand") {
          EXPECT_TRUE(covered.count(f)) << "frame " << f << " held back, not listed";
        }
    }
  }
}

// An input of one's own: with its marks scored as the bundled clip's are,
// without them no scores at all, and with a mark that does not fit the
// frames, that mark left out and said so (exit 1) but the page written.
TEST_F(ComparePage, AnInputIsScoredAgainstTheMarksGiven) {
  run("--write-sample " + quote(path("sample.y4m")));
  const Result bundled = run("--compare --clip sample");
  const Result marked = run("--compare " + quote(path("sample.y4m")) + " --truth " +
                            quote(path("sample.truth")) + " --out " + quote(path("marked")));
  ASSERT_EQ(marked.exit, 0) << marked.err;
  const auto from_detectors = [](const std::string& out) {
    const size_t from = out.find("exact detector:");
    return out.substr(from, out.find("report:") - from);
  };
  EXPECT_EQ(from_detectors(marked.out), from_detectors(bundled.out));
  EXPECT_NE(slurp(path("marked/index.html")).find("id=\"clip-input\""), std::string::npos);

  const Result unmarked =
      run("--compare " + quote(path("sample.y4m")) + " --out " + quote(path("unmarked")));
  ASSERT_EQ(unmarked.exit, 0) << unmarked.err;
  EXPECT_EQ(unmarked.out.find("truth:"), std::string::npos) << unmarked.out;
  const std::string page = slurp(path("unmarked/index.html"));
  EXPECT_NE(page.find("no marked pages"), std::string::npos);
  EXPECT_EQ(page.find("outside every marked page"), std::string::npos);

  spill(path("bad.truth"), "19-39\n49-79\n85-200\n");
  const Result bad = run("--compare " + quote(path("sample.y4m")) + " --truth " +
                         quote(path("bad.truth")) + " --out " + quote(path("bad")));
  EXPECT_EQ(bad.exit, 1);
  EXPECT_NE(bad.err.find("line 3"), std::string::npos) << bad.err;
  EXPECT_NE(bad.out.find(" of 2 pages caught"), std::string::npos) << bad.out;
  EXPECT_TRUE(fs::exists(path("bad/index.html")));
}

// ---- The pieces -----------------------------------------------------------------

using qm_tools::SendKind;
using qm_tools::SendTime;

// Frame pages and a millisecond page; a send caught, its duplicate, one
// outside, one caught by its time.
TEST(SendVerdicts, EachSendAsTheScoresCountIt) {
  const std::string text = "10-19\n30-39\n5000-7000 ms\n";
  qm_tools::Truth truth;
  std::string error;
  ASSERT_TRUE(qm_tools::parse_truth(text.data(), text.size(), &truth, &error)) << error;
  std::vector<int64_t> times;
  for (int64_t i = 0; i < 80; ++i) times.push_back(i * 100);
  const std::vector<SendTime> sends = {{12, 1200}, {15, 1500}, {25, 2500}, {39, 3900}, {60, 6000}};
  const qm_tools::TruthScore score = qm_tools::score_sends(truth, times, sends);
  const auto verdicts = qm_tools::send_verdicts(truth, score, sends);
  ASSERT_EQ(verdicts.size(), sends.size());
  const struct {
    SendKind kind;
    const char* text;
  } want[] = {{SendKind::kCaught, "page 1, 200 ms after its start"},
              {SendKind::kDuplicate, "a duplicate of page 1"},
              {SendKind::kFalse, "outside every marked page"},
              {SendKind::kCaught, "page 2, 900 ms after its start"},
              {SendKind::kCaught, "page 3, 1000 ms after its start"}};
  for (size_t k = 0; k < sends.size(); ++k) {
    SCOPED_TRACE("send " + std::to_string(k));
    EXPECT_EQ(verdicts[k].kind, want[k].kind);
    EXPECT_EQ(qm_tools::verdict_text(verdicts[k]), want[k].text);
  }
}

qm_tools::FrameRecord steady_record(int64_t index, int state, int held, bool accepted = true) {
  qm_tools::FrameRecord r;
  r.index = index;
  r.time_ms = index * 100;
  r.accepted = accepted;
  r.steady = true;
  r.result.state = state;
  r.result.held = held;
  r.result.page_difference = 1.06f;
  r.result.skin = 0.073f;
  return r;
}

// Runs of one reason among too soon, the same page and a hand; not settled
// and sends left out, a frame the detector refused ending a run; the first
// move found.
TEST(HeldStretches, RunsOfOneReasonWithTheDecisionsMeasures) {
  using qm_tools::HeldStretch;
  const int kSettling = QM_STEADY_SETTLING, kRest = QM_STEADY_REST, kMoving = QM_STEADY_MOVING;
  const std::vector<qm_tools::FrameRecord> frames = {
      steady_record(0, kSettling, QM_STEADY_HELD_NOT_SETTLED),
      steady_record(1, kRest, QM_STEADY_HELD_NONE),
      steady_record(2, kMoving, QM_STEADY_HELD_NOT_SETTLED),
      steady_record(3, kRest, QM_STEADY_HELD_SAME_PAGE),
      steady_record(4, kRest, QM_STEADY_HELD_SAME_PAGE),
      steady_record(5, kRest, QM_STEADY_HELD_HAND),
      steady_record(6, kRest, QM_STEADY_HELD_HAND, false),
      steady_record(7, kRest, QM_STEADY_HELD_HAND),
      steady_record(8, QM_STEADY_SETTLED, QM_STEADY_HELD_TOO_SOON)};
  const std::vector<HeldStretch> stretches = qm_tools::held_stretches(frames);
  SteadySettingsQM settings;
  steadySettingsDefaults(&settings);
  settings.guardLevel = 55;
  settings.handShare = 12;
  settings.sendWaitMs = 500;
  const std::vector<std::string> want = {
      "frames 3-4 (0.3-0.4 s): the same page as the one sent last (its print differs by 1.1 "
      "grey levels; up to 5.5 is the same page)",
      "frame 5 (0.5 s): a hand in view (73 per mille of the cells skin-toned; more than 12 holds "
      "the send)",
      "frame 7 (0.7 s): a hand in view (73 per mille of the cells skin-toned; more than 12 holds "
      "the send)",
      "frame 8 (0.8 s): too soon: settled within 500 ms of the last send"};
  std::vector<std::string> got;
  for (const HeldStretch& s : stretches) got.push_back(qm_tools::held_text(s, settings));
  EXPECT_EQ(got, want);
  EXPECT_EQ(qm_tools::first_move(frames), 2);
  EXPECT_EQ(qm_tools::first_move({frames[0], frames[1]}), 2) << "nothing moved: the frames' count";
}

}  // namespace
