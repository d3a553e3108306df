/*
 * Picks out of a steady replay's records the stretches in which a settled scene was held back, and
 * puts each into a sentence. held_stretches makes one pass in frame order and keeps the result of
 * each stretch's first frame; held_text then sets those measures beside the limits from the
 * settings. The settings must be the ones the replay ran with, or the sentence quotes limits that
 * did not decide anything.
 */
#include "report/steady_notes.h"

#include <cstdio>

namespace qm_tools {
namespace {

// Lets through exactly three reasons, and reason_text relies on that: its default case takes
// whatever is left to be a hand.
bool settled_and_held(const FrameRecord& r) {
  const int held = r.result.held;
  return r.accepted && (held == QM_STEADY_HELD_TOO_SOON || held == QM_STEADY_HELD_SAME_PAGE ||
                        held == QM_STEADY_HELD_HAND);
}

// "frames 23-39 (2.3-3.9 s)", or "frame 23 (2.3 s)".
std::string span_text(const HeldStretch& s) {
  char text[96];
  if (s.first == s.last)
    std::snprintf(text, sizeof text, "frame %lld (%.1f s)", static_cast<long long>(s.first),
                  double(s.t0_ms) / 1000);
  else
    std::snprintf(text, sizeof text, "frames %lld-%lld (%.1f-%.1f s)",
                  static_cast<long long>(s.first), static_cast<long long>(s.last),
                  double(s.t0_ms) / 1000, double(s.t1_ms) / 1000);
  return text;
}

// Why, with the measure the decision took and the setting it was held to.
std::string reason_text(const HeldStretch& s, const SteadySettingsQM& settings) {
  char text[200];
  switch (s.held) {
    case QM_STEADY_HELD_TOO_SOON:
      std::snprintf(text, sizeof text, "too soon: settled within %d ms of the last send",
                    settings.sendWaitMs);
      break;
    case QM_STEADY_HELD_SAME_PAGE:
      // guardLevel counts tenths of a grey level, so 55 is shown as 5.5.
      std::snprintf(text, sizeof text,
                    "the same page as the one sent last (its print differs by %.1f grey levels; "
                    "up to %.1f is the same page)",
                    double(s.decided.page_difference), settings.guardLevel / 10.0);
      break;
    default:
      // The measured skin is a fraction and handShare is per mille, hence the factor: 0.031 is
      // shown as 31.
      std::snprintf(text, sizeof text,
                    "a hand in view (%.0f per mille of the cells skin-toned; more than %d holds "
                    "the send)",
                    double(s.decided.skin) * 1000, settings.handShare);
      break;
  }
  return text;
}

}  // namespace

std::vector<HeldStretch> held_stretches(const std::vector<FrameRecord>& frames) {
  std::vector<HeldStretch> stretches;
  for (const FrameRecord& r : frames) {
    if (!settled_and_held(r)) continue;
    // Both the index and the reason must carry on. Frames 23, 24 and 26 held for one reason give
    // two stretches, 23-24 and 26, because 25 was refused or not held.
    const bool goes_on = !stretches.empty() && stretches.back().last + 1 == r.index &&
                         stretches.back().held == r.result.held;
    if (goes_on) {
      // Only the end moves; decided keeps the measures of the first frame.
      stretches.back().last = r.index;
      stretches.back().t1_ms = r.time_ms;
      continue;
    }
    stretches.push_back({r.result.held, r.index, r.index, r.time_ms, r.time_ms, r.result});
  }
  return stretches;
}

std::string held_text(const HeldStretch& s, const SteadySettingsQM& settings) {
  return span_text(s) + ": " + reason_text(s, settings);
}

int64_t first_move(const std::vector<FrameRecord>& frames) {
  // Refused frames are passed over, so the state in their result cannot count as a move.
  for (const FrameRecord& r : frames)
    if (r.accepted && r.result.state == QM_STEADY_MOVING) return r.index;
  return int64_t(frames.size());
}

}  // namespace qm_tools
