// md-replay --help.
#ifndef QM_TOOLS_CLI_USAGE_H_
#define QM_TOOLS_CLI_USAGE_H_

#include <string>

namespace qm_tools {

// The help: what the tool does, then each section's prose and the lines of
// its flags, from the flag table (cli/flag_table.h).
std::string usage_text();

}  // namespace qm_tools

#endif  // QM_TOOLS_CLI_USAGE_H_
