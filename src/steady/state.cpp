// The state machine of the scene. Shares in the settings are per mille of
// the cells, the changed share of a comparison a fraction of them.
#include "steady/state.h"

#include <algorithm>

namespace qm {
namespace steady {
namespace {

constexpr double kPerMille = 1000.0;
// A creep: a change of less than 4 stillShares after stillness; each adds
// half a settleMs to the next wait, up to 3 (the wait grows to 2.5 settleMs).
// A change of 5 % of the cells is large and starts afresh.
constexpr double kCreepStillShares = 4;
constexpr int kMaxCreeps = 3;
constexpr double kFreshShare = 0.05;

}  // namespace

int64_t elapsed_ms(int64_t nowMs, int64_t sinceMs) {
  int64_t d;
  return __builtin_sub_overflow(nowMs, sinceMs, &d) ? INT64_MAX : d;
}

void SceneState::start_over() { *this = SceneState(); }

void SceneState::first_frame(int64_t nowMs) {
  start_over();
  phase_ = Phase::kSettling;
  held_ = Held::kNotSettled;
  stillSinceMs_ = nowMs;
}

// A small change that ends a stillness is a creep (a curled leaf settling, a
// page sliding): each one makes the next stillness last longer before it
// counts as settled. Under a tremor its small changes are the tremor's and
// no creep: counted, they would stretch the settling past the tremor's quiet
// spells and it would never settle.
void SceneState::count_creep(double changedShare, bool tremorFelt, int stillSharePerMille) {
  const bool wasStill = phase_ == Phase::kSettling || phase_ == Phase::kSettled;
  if (wasStill && changedShare < kCreepStillShares * stillSharePerMille / kPerMille && !tremorFelt)
    creeps_ = std::min(creeps_ + 1, kMaxCreeps);
  else if (changedShare > kFreshShare)
    creeps_ = 0;
}

int64_t SceneState::settle_after_ms(int settleMs) const {
  return settleMs + int64_t(settleMs) * creeps_ / 2;
}

Turn SceneState::after_comparison(double changedShare, bool tremorFelt, int64_t nowMs,
                                  const SteadySettingsQM& s) {
  // Still: no more than stillShare changed against the anchor; at rest the
  // scene is left only when more than moveShare has.
  const int limitPerMille = phase_ == Phase::kRest ? s.moveShare : s.stillShare;
  if (changedShare > limitPerMille / kPerMille) {
    count_creep(changedShare, tremorFelt, s.stillShare);
    stillSinceMs_ = nowMs;
    stillMs_ = 0;
    creepWaitUntilMs_ = INT64_MIN;
    phase_ = Phase::kMoving;
    held_ = Held::kNotSettled;
    return Turn::kMoved;
  }
  stillMs_ = elapsed_ms(nowMs, stillSinceMs_);
  if (phase_ == Phase::kRest) return Turn::kResting;
  if (stillMs_ < settle_after_ms(s.settleMs) || nowMs < creepWaitUntilMs_) {
    const bool stilled = phase_ == Phase::kMoving;
    phase_ = Phase::kSettling;
    held_ = Held::kNotSettled;
    return stilled ? Turn::kStilled : Turn::kSettling;
  }
  return phase_ == Phase::kSettled ? Turn::kDecided : Turn::kSettled;
}

void SceneState::settle_afresh(int64_t nowMs) {
  stillSinceMs_ = nowMs;
  stillMs_ = 0;
  creepWaitUntilMs_ = INT64_MIN;
  phase_ = Phase::kSettling;
  held_ = Held::kNotSettled;
}

Turn SceneState::crept(int64_t nowMs) {
  settle_afresh(nowMs);
  return Turn::kCrept;
}

// A creep that kept its pace would have passed the level again within the
// wait; one that has not has stopped, or slowed to less than the pace the
// wait allows, and the settle need not begin again for it. Half a settle at
// least: a pace of a frame or two (a lens hunting, fast) says little of how
// slowly the change turns back where the lens turns.
Turn SceneState::crept_at_pace(int64_t nowMs, int64_t waitMs, int settleMs) {
  const int64_t wait = std::clamp<int64_t>(waitMs, settleMs / 2, settle_after_ms(settleMs));
  int64_t until;
  creepWaitUntilMs_ = __builtin_add_overflow(nowMs, wait, &until) ? INT64_MAX : until;
  phase_ = Phase::kSettling;
  held_ = Held::kNotSettled;
  return Turn::kCrept;
}

Turn SceneState::hand_left(int64_t nowMs) {
  settle_afresh(nowMs);
  return Turn::kHandLeft;
}

void SceneState::decided(Held why) {
  if (why == Held::kNone) {
    phase_ = Phase::kSettled;
  } else {
    phase_ = Phase::kRest;
    held_ = why;
  }
}

void SceneState::sent(int64_t nowMs) {
  phase_ = Phase::kRest;
  held_ = Held::kNone;
  lastSendMs_ = nowMs;
}

}  // namespace steady
}  // namespace qm
