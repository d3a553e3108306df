// How md-replay ends: its exit statuses and the one-line message on standard
// error that names what failed and why.
#ifndef QM_TOOLS_BASE_EXIT_STATUS_H_
#define QM_TOOLS_BASE_EXIT_STATUS_H_

#include <string>

namespace qm_tools {

constexpr int kExitInput = 1;  // bad input, or an output that cannot be written
constexpr int kExitUsage = 2;  // a bad flag

// Prints "md-replay: WHAT: PROBLEM" on standard error and returns code.
int fail(const std::string& what, const std::string& problem, int code);

// "DOING: " and the text of errno, for a failed system call.
std::string errno_text(const char* doing);

}  // namespace qm_tools

#endif  // QM_TOOLS_BASE_EXIT_STATUS_H_
