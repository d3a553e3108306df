/*
 * Builds the progress line's text; the trailing spaces cover what a slightly longer line left
 * behind.
 */
#include "modes/frame_loop.h"

#include <cstdio>

namespace qm_tools {

std::string frame_progress_text(int64_t frames, int64_t time_ms) {
  char text[80];
  std::snprintf(text, sizeof text, "frame %lld (%.1f s)   ", static_cast<long long>(frames),
                double(time_ms) / 1000.0);
  return text;
}

}  // namespace qm_tools
