// md-replay's failure messages.
#include "base/exit_status.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace qm_tools {

int fail(const std::string& what, const std::string& problem, int code) {
  std::fprintf(stderr, "md-replay: %s: %s\n", what.c_str(), problem.c_str());
  return code;
}

// Reads errno at the moment of the call, so use it right after the failure, before another library
// call can overwrite it.
std::string errno_text(const char* doing) {
  return std::string(doing) + ": " + std::strerror(errno);
}

}  // namespace qm_tools
