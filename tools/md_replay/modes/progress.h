// A line on a terminal's standard error while a long input is read, the
// plain replay's and the sweep's alike: rewritten in place at most five
// times a second, wiped at the end, and nothing at all when standard error
// is not a terminal.
#ifndef QM_TOOLS_MODES_PROGRESS_H_
#define QM_TOOLS_MODES_PROGRESS_H_

#include <chrono>
#include <cstddef>
#include <string>

namespace qm_tools {

class Progress {
 public:
  Progress();
  // True when a new line is wanted: then show() it.
  bool due();
  void show(const std::string& text);
  // Wipes the line, when one was shown.
  void clear();

 private:
  bool on_;
  std::chrono::steady_clock::time_point last_;
  size_t shown_ = 0;  // the longest line shown
};

}  // namespace qm_tools

#endif  // QM_TOOLS_MODES_PROGRESS_H_
