#include "input/recording_end.h"

#include "input/number_text.h"

namespace qm_tools {
namespace {

std::string frames_text(int64_t n) { return std::to_string(n) + (n == 1 ? " frame" : " frames"); }

int64_t add_held(int64_t a, int64_t b) {
  int64_t sum;
  if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? INT64_MAX : INT64_MIN;
  return sum;
}

// A count lost: fewer frames shown, or left out by the edit list, than announced.
std::string count_shortfall(const StreamEnd& e) {
  if (e.decoded + e.left_out >= e.announced) return "";
  return "it has " + std::to_string(e.decoded) + " of the " + std::to_string(e.announced) +
         " frames it announces";
}

// Time lost at the end: the last frame ends more than `slack` before the
// duration does, frames of frame_ms each; the last one as long as the
// container says when `own_length`.
std::string duration_shortfall(const StreamEnd& e, int64_t frame_ms, int64_t slack,
                               bool own_length) {
  if (frame_ms <= 0) return "";
  const int64_t length = own_length && e.last_length_ms > 0 ? e.last_length_ms : frame_ms;
  const int64_t end = add_held(add_held(e.start_ms, e.last_ms), length);
  const int64_t short_ms = time_difference(e.announced_ms, end);
  if (short_ms <= slack) return "";
  const int64_t frames = short_ms / frame_ms + (short_ms % frame_ms >= frame_ms / 2);
  return "it ends at " + std::to_string(end) + " ms of the " + std::to_string(e.announced_ms) +
         " ms it announces, about " + frames_text(frames < 1 ? 1 : frames) + " short";
}

}  // namespace

std::string stream_shortfall(const StreamEnd& e) {
  std::string lacks;
  if (e.announced > 0) {
    // Its frames' length from what it announces (broken times make the
    // stream's rate say anything). With frames left out, those shown must
    // reach its duration by their times, whatever length it gives the last.
    const int64_t frame_ms = e.announced_ms / e.announced;
    lacks = count_shortfall(e);
    if (lacks.empty() && frame_ms > 0)
      lacks = duration_shortfall(e, frame_ms, 2 * frame_ms, e.left_out == 0);
  } else if (e.announced_ms > 0) {
    lacks = duration_shortfall(e, e.frame_ms, e.frame_ms / 2, true);
  }
  if (!lacks.empty() && e.left_out > 0)
    lacks += " (and " + frames_text(e.left_out) + " its edit list leaves out)";
  return lacks;
}

}  // namespace qm_tools
