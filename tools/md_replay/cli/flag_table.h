// md-replay's flags in one table: each flag with the value it takes, what it
// sets in the options, and its line in --help. The table runs in the help's
// order, section by section, and the help's flag lines are made from it
// (cli/usage.cpp), so that no flag comes without its line.
#ifndef QM_TOOLS_CLI_FLAG_TABLE_H_
#define QM_TOOLS_CLI_FLAG_TABLE_H_

#include <functional>
#include <string>
#include <vector>

#include "cli/options.h"

namespace qm_tools {

// The sections of --help, in their order.
enum class HelpSection { kInput, kDetector, kTruth, kSweep, kSteady, kCorpus, kOutput };

struct HelpLine {
  HelpSection section = HelpSection::kInput;
  // The flag as its line shows it ("--send-wait MS"), padded to 20
  // columns; a longer one carries the spaces that part it from its text.
  // Empty: no line of its own (a flag named on another's line, or --help).
  std::string column;
  // What it does: lines with '\n' between, the later ones set under the
  // first, each keeping its own further indent.
  std::string text;
};

struct Flag {
  const char* name;     // "--send-wait"
  const char* expects;  // its value in words, for a refusal; nullptr: it takes none
  // What it sets. Empty for an entry that only adds a line to the help of a
  // flag set elsewhere in the table (--log in the sweep's section).
  std::function<bool(Options*, const std::string&)> apply;
  HelpLine help;
};

// Every flag, in the help's order.
const std::vector<Flag>& flag_table();

// The entry that sets the flag of this name, or nullptr for none.
const Flag* find_flag(const std::string& name);

}  // namespace qm_tools

#endif  // QM_TOOLS_CLI_FLAG_TABLE_H_
