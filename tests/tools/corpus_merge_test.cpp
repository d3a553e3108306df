// md-replay --shard K/N --partial FILE and --merge: a corpus run cut into
// shards of whole clips, whose partial results merge into every byte that
// one run prints and writes (the printout, the results, the report), with
// either detector, with or without a sweep, a shard of no clips among them;
// and the merges and flags it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tool_run.h"

namespace {

using tool_run::quote;
using tool_run::Result;
using tool_run::slurp;
using tool_run::spill;
namespace fs = tool_run::fs;

// What a run leaves: its standard output and every file it wrote, by name.
using Outputs = std::map<std::string, std::string>;

// Three clips of two conditions, in a folder whose name needs escaping in a
// partial result's lines (a blank, a backslash, a newline).
class CorpusMerge : public tool_run::ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    set_ = path("my set\\\n");
    fs::create_directories(set_);
    ASSERT_EQ(run("--write-sample " + quote(set_ + "/desk-sample.y4m")).exit, 0);
    ASSERT_EQ(run("--write-sample " + quote(set_ + "/lamp-hard.y4m") + " --clip hard").exit, 0);
    fs::copy(set_ + "/desk-sample.y4m", set_ + "/desk-again.y4m");
    spill(set_ + "/desk-again.truth", "2000-3900 ms\n4900-7900 ms\n");
    spill(corpus(),
          "desk-sample.y4m desk-sample.truth\n"
          "lamp-hard.y4m   lamp-hard.truth\n"
          "desk-again.y4m  desk-again.truth\n");
  }

  std::string corpus() const { return set_ + "/corpus.txt"; }

  // The run's standard output and the files under the outputs it names,
  // which are then removed for the next run to write.
  Outputs taken(const Result& r) {
    Outputs o = {{"stdout", r.out}};
    for (const char* name : {"r.csv", "out"}) {
      const fs::path p = dir_ / name;
      if (fs::is_regular_file(p)) o[name] = slurp(p);
      if (fs::is_directory(p))
        for (const auto& f : fs::recursive_directory_iterator(p))
          if (f.is_regular_file()) o[fs::relative(f.path(), dir_).string()] = slurp(f.path());
      fs::remove_all(p);
    }
    return o;
  }

  // Flags naming files in the test's folder: "DIR/" stands for it.
  std::string in_dir(std::string flags) const {
    for (size_t at; (at = flags.find("DIR/")) != std::string::npos;)
      flags.replace(at, 4, dir_.string() + "/");
    return flags;
  }

  // One run over the whole corpus: run is the detector and the sweep,
  // outputs where the results and the report go.
  Outputs one_run(const std::string& run_flags, const std::string& outputs) {
    const Result r = run("--corpus " + quote(corpus()) + " " + run_flags + " " + in_dir(outputs));
    EXPECT_EQ(r.exit, 0) << r.err;
    return taken(r);
  }

  // The same cut into n shards, each its partial result, merged (the last
  // shard first: the order they come in does not matter).
  Outputs merged(const std::string& run_flags, const std::string& outputs, size_t n,
                 const std::string& records) {
    std::string partials;
    for (size_t k = n; k >= 1; --k) {
      const std::string partial = path("part-" + std::to_string(k));
      const Result r =
          run("--corpus " + quote(corpus()) + " " + run_flags + " --shard " + std::to_string(k) +
              "/" + std::to_string(n) + " --partial " + quote(partial) + " " + records);
      EXPECT_EQ(r.exit, 0) << r.err;
      partials += " " + quote(partial);
    }
    const Result r = run("--merge" + partials + " " + in_dir(outputs));
    EXPECT_EQ(r.exit, 0) << r.err;
    return taken(r);
  }

  std::string set_;
};

struct MergeCase {
  const char* name;
  const char* run;      // the detector and its sweep, for the shards too
  const char* outputs;  // for the one run and the merge
  const char* records;  // for the shards
};

class MergeGivesOneRun : public CorpusMerge, public testing::WithParamInterface<MergeCase> {};

// In 1, 2 and 4 shards (the last of which holds no clip) the merge prints
// and writes what one run does, byte for byte.
TEST_P(MergeGivesOneRun, ByteForByte) {
  const MergeCase& c = GetParam();
  const Outputs one = one_run(c.run, c.outputs);
  ASSERT_GT(one.size(), 1u) << "the run wrote nothing to compare";
  for (size_t n : {1, 2, 4}) {
    SCOPED_TRACE(std::to_string(n) + " shards");
    const Outputs m = merged(c.run, c.outputs, n, c.records);
    for (const auto& file : one) {
      ASSERT_TRUE(m.count(file.first)) << file.first << " not written";
      EXPECT_EQ(m.at(file.first), file.second) << file.first;
    }
    EXPECT_EQ(m.size(), one.size());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Corpus, MergeGivesOneRun,
    testing::Values(
        MergeCase{"steady_sweep_report", "--steady --sweep guard=0:1:1,settle-ms=150:450:300",
                  "--results DIR/r.csv --out DIR/out --map settle-ms", "--records"},
        MergeCase{"exact_sweep_results",
                  "--thresholds 20,0 --sweep max-thr=60:300:120,send-wait=0:1500:1500",
                  "--results DIR/r.csv", ""},
        MergeCase{"exact_one_setting_report", "--send-wait 500", "--out DIR/out", "--records"}),
    [](const testing::TestParamInfo<MergeCase>& i) { return std::string(i.param.name); });

// A shard is whole clips dealt out in turn: clip i (from 0) to shard
// i mod N + 1.
TEST_F(CorpusMerge, ShardsTakeTheClipsInTurn) {
  const std::map<int, std::vector<std::string>> held = {
      {1, {"clip 1 1 80 desk-sample.y4m", "clip 3 3 80 desk-again.y4m"}},
      {2, {"clip 2 2 180 lamp-hard.y4m"}}};
  for (const auto& shard : held) {
    const std::string partial = path("p" + std::to_string(shard.first));
    const Result r = run("--corpus " + quote(corpus()) + " --steady --sweep hand=0:1:1 --shard " +
                         std::to_string(shard.first) + "/2 --partial " + quote(partial));
    ASSERT_EQ(r.exit, 0) << r.err;
    const std::string text = slurp(partial);
    size_t clips = 0;
    for (size_t at = text.find("\nclip "); at != std::string::npos;
         at = text.find("\nclip ", at + 1))
      ++clips;
    EXPECT_EQ(clips, shard.second.size()) << text.substr(0, 400);
    for (const std::string& line : shard.second)
      EXPECT_NE(text.find("\n" + line + "\n"), std::string::npos) << line;
  }
  const Result r =
      run("--corpus " + quote(corpus()) + " --shard 2/2 --partial " + quote(path("q")));
  EXPECT_NE(r.out.find("\nshard 2 of 2: 1 of 3 clips, 180 frames under 1 setting"),
            std::string::npos)
      << r.out;
}

// Partials that are not every shard of one run once are refused, on one
// line naming the file (or the missing shard), with exit 1.
TEST_F(CorpusMerge, RefusesWhatIsNotEveryShardOfOneRunOnce) {
  const std::string run_flags = " --steady --sweep hand=0:1:1 --shard ";
  auto shard = [&](const std::string& name, const std::string& k_of_n, const std::string& more) {
    const Result r = run("--corpus " + quote(corpus()) + run_flags + k_of_n + " --partial " +
                         quote(path(name)) + " " + more);
    EXPECT_EQ(r.exit, 0) << r.err;
    return quote(path(name));
  };
  const std::string p1 = shard("p1", "1/2", "--records"), p2 = shard("p2", "2/2", "--records");
  const std::string bare = shard("bare", "2/2", "");
  const std::string of3 = shard("of3", "2/3", "");
  const Result other_flags =
      run("--corpus " + quote(corpus()) + " --steady --sweep hand=0:0:1 --shard 2/2 --partial " +
          quote(path("flags")));
  ASSERT_EQ(other_flags.exit, 0) << other_flags.err;
  std::string text = slurp(path("p2"));
  spill(path("cut"), text.substr(0, text.size() - 4));  // without its end line
  const size_t tool = text.find("\ntool ") + 1;
  spill(path("tool"), text.replace(tool, text.find('\n', tool) - tool, "tool 9.9.9"));
  spill(path("list.txt"), "desk-sample.y4m desk-sample.truth\n");
  spill(corpus(), slurp(corpus()) + "# one more line\n");
  const std::string edited = shard("edited", "2/2", "");

  struct Refusal {
    std::string partials, flags, message, because;
  };
  const Refusal refusals[] = {
      {p1, "", "md-replay: --merge: shard 2 of 2 is missing (1 of 2 given)", ""},
      {p1 + " " + p2 + " " + p1, "", "p1: shard 1 of 2 a second time (first in ", ""},
      {p1 + " " + quote(path("flags")), "", "flags: not of the run of ", "other flags ("},
      {p1 + " " + edited, "", "edited: not of the run of ", "the corpus file's content differs"},
      {p1 + " " + of3, "", "of3: not of the run of ", "of 3 shards, not 2"},
      {p1 + " " + quote(path("tool")), "", "tool: written by md-replay 9.9.9, this is md-replay ",
       ""},
      {p1 + " " + quote(path("list.txt")), "", "list.txt: not a partial result of md-replay", ""},
      {p1 + " " + quote(path("cut")), "", "cut: cut short: no \"end\" line", ""},
      {p1 + " " + bare, "--out DIR/out", "bare: holds no per-frame records (its shard ran without",
       ""},
  };
  for (const Refusal& c : refusals) {
    SCOPED_TRACE(c.partials + " " + c.flags);
    const Result r = run("--merge " + c.partials + " " + in_dir(c.flags));
    EXPECT_EQ(r.exit, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.because), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.out, "") << "a refused merge prints nothing of the run";
    EXPECT_FALSE(fs::exists(path("out")));
  }
}

// Flags that do not go together exit 2, as every bad flag does.
TEST_F(CorpusMerge, RefusesFlagsThatDoNotGoTogether) {
  const std::string c = "--corpus " + quote(corpus()) + " ";
  const std::pair<std::string, const char*> refusals[] = {
      {c + "--shard 1/2", "--shard needs --partial FILE"},
      {c + "--partial p", "--partial needs --shard K/N"},
      {c + "--shard 0/2 --partial p", "bad value for --shard: \"0/2\""},
      {c + "--shard 3/2 --partial p", "bad value for --shard: \"3/2\""},
      {"--clip hard --shard 1/2 --partial p", "--shard and --partial go with --corpus"},
      {c + "--shard 1/2 --partial p --out o", "--out does not go with --partial"},
      {c + "--records", "--records goes with --partial"},
      {"--merge p1 p2 --steady", "--steady does not go with --merge"},
      {"--merge", "--merge needs the partial results"},
  };
  for (const auto& refusal : refusals) {
    const Result r = run(refusal.first);
    EXPECT_EQ(r.exit, 2) << refusal.first;
    EXPECT_NE(r.err.find(refusal.second), std::string::npos) << refusal.first << "\n" << r.err;
  }
}

}  // namespace
