// The flag table against the help made from it: every flag it sets has a
// line (or is named on another's), every flag a line names is one it sets,
// and every setting of the detectors' tables is a flag.
#include "cli/flag_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "cli/usage.h"
#include "replay/exact_fields.h"
#include "replay/steady_fields.h"

namespace {

using namespace qm_tools;

// The flags the help's lines name in their column ("--min-thr N --max-thr N"
// names two).
std::set<std::string> named_on_lines() {
  std::set<std::string> named;
  for (const Flag& f : flag_table()) {
    const std::string& column = f.help.column;
    for (size_t at = 0; at < column.size();) {
      const size_t end = std::min(column.find(' ', at), column.size());
      if (column[at] == '-') named.insert(column.substr(at, end - at));
      at = end + 1;
    }
  }
  return named;
}

TEST(FlagTable, EveryFlagHasItsHelpLineAndEveryLineAFlag) {
  const std::set<std::string> named = named_on_lines();
  const std::string help = usage_text();
  for (const Flag& f : flag_table()) {
    const std::string name = f.name;
    if (!f.help.column.empty()) {
      EXPECT_NE(help.find("\n  " + f.help.column), std::string::npos) << name;
    }
    if (!f.apply || name == "--help" || name == "-h") continue;
    EXPECT_EQ(named.count(name), 1u) << name << " is on no line of --help";
  }
  for (const std::string& name : named)
    EXPECT_NE(find_flag(name), nullptr) << "--help names " << name << ", which is no flag";
}

TEST(FlagTable, EverySettingOfTheDetectorsIsAFlag) {
  for (const ExactField& f : kExactFields) EXPECT_NE(find_flag(f.flag), nullptr) << f.flag;
  for (const SteadyField& f : steady_fields()) EXPECT_NE(find_flag(f.flag), nullptr) << f.flag;
}

}  // namespace
