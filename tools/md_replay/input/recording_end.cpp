#include "input/recording_end.h"

#include "input/number_text.h"

namespace qm_tools {
namespace {

std::string frames_text(int64_t n) { return std::to_string(n) + (n == 1 ? " frame" : " frames"); }

// A count lost: fewer frames shown, or left out by the edit list, than announced.
std::string count_shortfall(const StreamEnd& e) {
  if (e.decoded + e.left_out >= e.announced) return "";
  std::string text = "it has " + std::to_string(e.decoded) + " of the " +
                     std::to_string(e.announced) + " frames it announces";
  if (e.left_out > 0) text += " (and " + frames_text(e.left_out) + " its edit list leaves out)";
  return text;
}

// Time lost at the end: the last frame ends more than half a frame before the
// duration does.
std::string duration_shortfall(const StreamEnd& e) {
  if (e.frame_ms <= 0) return "";
  const int64_t length = e.last_length_ms > 0 ? e.last_length_ms : e.frame_ms;
  const int64_t end = e.last_ms > INT64_MAX - length ? INT64_MAX : e.last_ms + length;
  const int64_t short_ms = time_difference(e.announced_ms, end);
  if (short_ms <= e.frame_ms / 2) return "";
  const int64_t frames = (short_ms + e.frame_ms / 2) / e.frame_ms;
  return "it ends at " + std::to_string(end) + " ms of the " + std::to_string(e.announced_ms) +
         " ms it announces, about " + frames_text(frames < 1 ? 1 : frames) + " short";
}

}  // namespace

std::string stream_shortfall(const StreamEnd& e) {
  if (e.announced > 0) return count_shortfall(e);
  if (e.announced_ms > 0) return duration_shortfall(e);
  return "";
}

}  // namespace qm_tools
