// "did you mean --send-wait?": the known flags nearest to one that is not
// known, for the refusal of a mistyped flag.
#ifndef QM_TOOLS_CLI_FLAG_SUGGESTION_H_
#define QM_TOOLS_CLI_FLAG_SUGGESTION_H_

#include <string>

namespace qm_tools {

// The flags of the table within a typo or two of unknown ("--send-wiat":
// "--send-wait"), the nearest ones only, " or " between them; empty when
// none is that near, so that a flag of another tool gets no guess.
std::string flags_near(const std::string& unknown);

}  // namespace qm_tools

#endif  // QM_TOOLS_CLI_FLAG_SUGGESTION_H_
