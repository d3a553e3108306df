// The scene's state, frame by frame: moving, settling, settled, at rest, and
// why a frame was not sent. The detector's own record of it: the result
// record is written from it and never read back.
#ifndef QM_STEADY_STATE_H_
#define QM_STEADY_STATE_H_

#include <cstdint>

#include "steady_detect_c.h"

namespace qm {
namespace steady {

// The phases and held reasons, numbered as the result record reports them.
enum class Phase {
  kNone = 0,  // no frame yet
  kMoving = QM_STEADY_MOVING,
  kSettling = QM_STEADY_SETTLING,
  kSettled = QM_STEADY_SETTLED,
  kRest = QM_STEADY_REST,
};
enum class Held {
  kNone = QM_STEADY_HELD_NONE,
  kNotSettled = QM_STEADY_HELD_NOT_SETTLED,
  kTooSoon = QM_STEADY_HELD_TOO_SOON,
  kSamePage = QM_STEADY_HELD_SAME_PAGE,
  kHand = QM_STEADY_HELD_HAND,
};

// What a frame's comparison made of the scene: what the road does next.
enum class Turn {
  kMoved,     // it moved: this frame is the scene compared with from now on
  kStilled,   // still after moving: settling, from this view
  kCrept,     // settling, but crept since it began: settling afresh, from this view
  kHandLeft,  // at rest, held for a hand that has now left: settling afresh, from this view
  kSettling,  // still, not yet for long enough
  kResting,   // at rest after a decision, and no more than moveShare has changed
  kSettled,   // settled: to be decided on
  kDecided,   // settled and decided to send: sent when the send wait allows
};

// now - since for now >= since, saturated: timestamps may lie further apart
// than 64 bits can say.
int64_t elapsed_ms(int64_t nowMs, int64_t sinceMs);

class SceneState {
 public:
  // Before any frame.
  void start_over();
  // The first frame (or the first after starting over): settling from now.
  void first_frame(int64_t nowMs);
  // One frame's comparison: the share of the cells changed (0..1), and
  // whether a tremor is felt (its small changes are then no creeps).
  Turn after_comparison(double changedShare, bool tremorFelt, int64_t nowMs,
                        const SteadySettingsQM& s);
  // A settling scene found to have crept since it began to settle: it
  // settles afresh from this frame (kCrept).
  Turn crept(int64_t nowMs);
  // The same at the creep's pace: the scene stays as still as it was, and
  // is settled no sooner than waitMs from now (nor than half a settleMs),
  // nor later than a settle started afresh would be (kCrept).
  Turn crept_at_pace(int64_t nowMs, int64_t waitMs, int settleMs);
  // A scene at rest, held for a hand, which has now left it: it settles
  // afresh from this frame (kHandLeft) and is decided on anew.
  Turn hand_left(int64_t nowMs);
  // The decision on a settled scene: held (at rest), or none (to be sent).
  void decided(Held why);
  // Settled and decided, but the send wait is not over.
  void too_soon() { held_ = Held::kTooSoon; }
  void sent(int64_t nowMs);

  Phase phase() const { return phase_; }
  Held held() const { return held_; }
  int64_t still_ms() const { return stillMs_; }         // how long the scene has been still
  int64_t last_send_ms() const { return lastSendMs_; }  // INT64_MIN before any

 private:
  void count_creep(double changedShare, bool tremorFelt, int stillSharePerMille);
  void settle_afresh(int64_t nowMs);
  // How long the scene must be still to count as settled: settleMs, and
  // half that more per creep.
  int64_t settle_after_ms(int settleMs) const;

  Phase phase_ = Phase::kNone;
  Held held_ = Held::kNone;
  int64_t stillSinceMs_ = 0, stillMs_ = 0;
  int64_t lastSendMs_ = INT64_MIN;
  int64_t creepWaitUntilMs_ = INT64_MIN;  // after a creep at its pace: no settle before
  int creeps_ = 0;  // small changes that ended a stillness, since the last large one
};

}  // namespace steady
}  // namespace qm

#endif  // QM_STEADY_STATE_H_
