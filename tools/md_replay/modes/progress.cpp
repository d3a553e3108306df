/*
 * Rewrites one line on standard error, with due() setting the pace and clear() wiping the widest
 * text shown.
 */
#include "modes/progress.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace qm_tools {

Progress::Progress() : on_(isatty(STDERR_FILENO)), last_(std::chrono::steady_clock::now()) {}

bool Progress::due() {
  if (!on_) return false;
  const auto now = std::chrono::steady_clock::now();
  if (now - last_ < std::chrono::milliseconds(200)) return false;
  last_ = now;
  return true;
}

void Progress::show(const std::string& text) {
  shown_ = std::max(shown_, text.size());
  std::fprintf(stderr, "\rmd-replay: %s", text.c_str());
}

void Progress::clear() {
  // The 11 is the width of "md-replay: ", so a text of 20 characters wipes 31 columns.
  if (shown_) std::fprintf(stderr, "\r%*s\r", int(shown_) + 11, "");
}

}  // namespace qm_tools
