// md-replay's command line read: --help wherever it stands, whatever else the
// line holds, and the refusal of a mistyped flag naming the flags it is near.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/flag_suggestion.h"
#include "cli/options.h"

namespace {

using namespace qm_tools;

struct Parsed {
  bool ok;
  Options options;
  std::string error;
};

Parsed parse(std::vector<std::string> args) {
  args.insert(args.begin(), "md-replay");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(&a[0]);
  Parsed p;
  p.ok = parse_options(int(argv.size()), argv.data(), &p.options, &p.error);
  return p;
}

TEST(CommandLine, HelpAnywhereIsTheHelpWhateverElseTheLineHolds) {
  const std::vector<std::vector<std::string>> lines = {
      {"--help"},
      {"-h"},
      {"--help", "--bogus"},                     // an unknown flag after it
      {"--bogus", "--help"},                     // and before it
      {"--crop-rate", "101", "-h"},              // a value out of range
      {"--stages", "--help"},                    // flags that need another
      {"clip.y4m", "--sweep", "x=1", "--help"},  // a bad sweep and an input
      {"--send-wait", "--help"},                 // a value missing: taken as help
  };
  for (const std::vector<std::string>& line : lines) {
    const Parsed p = parse(line);
    SCOPED_TRACE(line.front() + " ... " + line.back());
    EXPECT_TRUE(p.ok) << p.error;
    EXPECT_TRUE(p.options.help);
  }
  // After "--" every argument is an input, one named --help too.
  const Parsed input = parse({"--", "--help"});
  ASSERT_TRUE(input.ok) << input.error;
  EXPECT_FALSE(input.options.help);
  EXPECT_EQ(input.options.input, "--help");
}

TEST(CommandLine, AMistypedFlagIsRefusedWithTheFlagsItIsNear) {
  struct Case {
    const char* typed;
    const char* near;  // "" for no guess
  };
  const Case cases[] = {
      {"--send-wiat", "--send-wait"},   // two keys swapped
      {"--sendwait", "--send-wait"},    // a key missed
      {"--settle-mss", "--settle-ms"},  // one doubled
      {"--Send-Wait", "--send-wait"},   // two replaced
      {"-send-wait", "--send-wait"},    // a dash short
      {"--truht", "--truth"},
      {"--fsp", "--fps"},           // a short name, one edit
      {"--oct", "--ocr or --out"},  // as near to both
      {"--sweeps", "--sweep"},      // not --steady, two edits off
      {"--fx", ""},                 // a short name two edits off: no guess
      {"--bogus", ""},
      {"--verbose", ""},  // another tool's flag
      {"--compare-intervals", "--compare-interval"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(flags_near(c.typed), c.near);
    const Parsed p = parse({c.typed, "1"});
    EXPECT_FALSE(p.ok);
    const std::string guess =
        *c.near ? std::string(": did you mean ") + c.near + "? (see --help)" : " (see --help)";
    EXPECT_EQ(p.error, std::string("unknown flag ") + c.typed + guess);
  }
}

}  // namespace
