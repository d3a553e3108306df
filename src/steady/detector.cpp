// The steady detector: its record (the parts, each with its own state and
// its slices of one block of memory), the road of one frame (working image,
// comparison with the anchor, estimators, state, decision, send) and the C
// entry points.
#include <algorithm>
#include <cstdint>
#include <new>

#include "frame/rules.h"
#include "frame/send.h"
#include "frame/wait.h"
#include "steady/block.h"
#include "steady/compare.h"
#include "steady/creep.h"
#include "steady/estimators.h"
#include "steady/grid.h"
#include "steady/guard.h"
#include "steady/hand.h"
#include "steady/records.h"
#include "steady/state.h"
#include "steady_detect_c.h"

using qm::steady::Cell;
using qm::steady::kCellOne;

// The settings' units: shares per mille, levels in tenths, shake in
// hundredths of a cell.
constexpr int kPerMille = 1000;
constexpr int kTenths = 10;
constexpr int kHundredths = 100;

namespace {

// The working image and what its comparison with the anchor needs, all
// padded images of the working grid.
struct WorkingImages {
  Cell* frame = nullptr;   // this frame's cells
  Cell* anchor = nullptr;  // the scene compared with: at rest, or the last moving frame
  qm::steady::CompareScratch compare{};  // left: the busy cells, given per comparison
};

// The measures of the last decision on a settled scene, as the result
// record reports them; the decision is taken on these very values.
struct Decision {
  float skinShare = 0;        // of the cells, taken for a hand
  float pageDifference = -1;  // grey levels beyond the noise; -1 when not compared
};

}  // namespace

struct _SteadyDetectorQM {
  SteadySettingsQM s;
  qm::steady::Block block;  // every array below is a slice of it

  // The frames so far.
  bool started = false;
  int width = 0, height = 0;
  int64_t lastTimeMs = 0;
  qm::steady::Grid grid;  // the working image's

  WorkingImages work;
  qm::steady::Estimators estimators;
  qm::steady::SceneState state;
  qm::steady::CreepWatch creep;
  qm::steady::Hand hand;
  qm::steady::SamePageGuard guard;

  // The last frame's comparison and the last decision, for the result.
  qm::steady::Comparison comparison;
  Decision decision;

  SteadyResultQM result;  // written after each frame; never read for a decision
};

namespace {

void clear_result(SteadyDetectorQM* d) {
  d->result = SteadyResultQM{};
  d->result.size = sizeof(SteadyResultQM);
  d->result.pageDifference = -1;
  d->result.lastSendMs = INT64_MIN;
}

void start_over(SteadyDetectorQM* d) {
  d->started = false;
  d->estimators.start_over();
  d->state.start_over();
  d->creep.start_over();
  d->hand.start_over();
  d->guard.start_over();
  d->comparison = qm::steady::Comparison{};
  d->decision = Decision{};
  clear_result(d);
}

// The result record, from the parts, after a frame.
void publish(SteadyDetectorQM* d, bool sent) {
  SteadyResultQM& r = d->result;
  r.state = int(d->state.phase());
  r.held = int(d->state.held());
  r.sent = sent ? 1 : 0;
  r.changed = float(d->comparison.changedShare);
  r.light = float(d->comparison.brighterBy);
  r.noise = float(d->estimators.noiseSixteenths / kCellOne);
  r.threshold = float(d->estimators.thresholdSixteenths) / kCellOne;
  r.skin = d->decision.skinShare;
  r.pageDifference = d->decision.pageDifference;
  r.stillMs = d->state.still_ms();
  r.lastSendMs = d->state.last_send_ms();
  r.gridWidth = d->grid.width;
  r.gridHeight = d->grid.height;
}

// The frame's working image, its border replicated.
void read_working_image(SteadyDetectorQM* d, const CameraFrameQM& f) {
  qm::steady::read_cells(qm::steady::luma_source(f), d->grid, d->work.frame);
  qm::steady::replicate_border(d->grid, d->work.frame);
}

void copy_working_image(const SteadyDetectorQM* d, const Cell* from, Cell* to) {
  std::copy(from, from + d->grid.padded(), to);
}

// A frame of a new size, or the first: everything starts over, and this
// frame is the anchor.
void first_frame(SteadyDetectorQM* d, const CameraFrameQM& f, int64_t nowMs) {
  start_over(d);
  d->started = true;
  d->width = f.width;
  d->height = f.height;
  d->lastTimeMs = nowMs;
  d->grid = qm::steady::grid_for(f.width, f.height, d->s);
  d->guard.fit(f.width, f.height, d->s);
  read_working_image(d, f);
  copy_working_image(d, d->work.frame, d->work.anchor);
  d->estimators.first_frame(d->s);
  d->state.first_frame(nowMs);
  if (d->s.creepLevel) d->creep.begin(d->grid, d->work.frame);
  if (d->s.hand) d->hand.learn_background(f, d->grid, d->work.frame);
}

// How the guard registers and measures, from the settings.
qm::steady::GuardOptions guard_options(const SteadySettingsQM& s) {
  qm::steady::GuardOptions o;
  o.similarity = s.guardSearch != 0;
  o.measure.evenLight = s.light != 0;
  o.measure.printOnly = s.guardPrint != 0;
  return o;
}

// A settled scene: a hand in view, or the page sent last? Held::kNone when
// it may be sent. The guard looks first: where the page lies now is where
// the hand's background lies too.
qm::steady::Held decide(SteadyDetectorQM* d, const CameraFrameQM& f, int64_t nowMs) {
  using qm::steady::Held;
  d->decision = Decision{};
  const bool guarding = d->s.guard && d->guard.has_page();
  const qm::steady::GuardOptions o = guard_options(d->s);
  const qm::steady::Alignment* onPage = guarding ? &d->guard.look(f, o) : nullptr;
  if (d->s.hand && d->hand.can_look(f)) {
    const qm::steady::Similarity* moved =
        d->s.handFollow && onPage && onPage->unlike < qm::steady::kNoMatch ? &onPage->warp
                                                                           : nullptr;
    d->hand.lookedMs = nowMs;
    d->decision.skinShare = float(d->hand.share_in_view(f, d->grid, d->work.frame, moved));
    if (d->decision.skinShare * kPerMille > d->s.handShare) return Held::kHand;
  }
  if (guarding) {
    const uint8_t* busy = d->estimators.busy.any ? d->estimators.busy.cells : nullptr;
    d->decision.pageDifference = float(d->guard.page_difference_levels(o, busy, d->grid));
    if (d->decision.pageDifference * kTenths <= d->s.guardLevel) {
      // The same page, as it lies now: the page to match, and the
      // background of the hand.
      d->guard.take_scene_as_page();
      if (d->s.hand) d->hand.learn_background(f, d->grid, d->work.frame);
      return Held::kSamePage;
    }
  }
  return Held::kNone;
}

// The frame sent: the page the guard matches from now on (the decision's
// read of it, when decided on this frame), and the background of the hand.
void record_send(SteadyDetectorQM* d, const CameraFrameQM& f, int64_t nowMs, bool decidedOn) {
  d->state.sent(nowMs);
  if (d->s.guard) d->guard.keep_page(f, decidedOn);
  if (d->s.hand) d->hand.learn_background(f, d->grid, d->work.frame);
}

// Whether the settling scene has crept since it began to settle: a change
// that the comparison with the anchor forgives frame by frame, accumulated.
bool crept(SteadyDetectorQM* d, int64_t dtMs) {
  if (!d->s.creepLevel) return false;
  const qm::steady::CreepOptions o{d->s.light != 0, d->s.despeckle != 0, d->estimators.busy.cells,
                                   d->s.noiseFactor, d->s.creepLevel};
  return d->creep.crept(d->grid, d->work.frame, dtMs, o);
}

// A creep: the settle begins again, or with creepPace, waits that many
// tenths of the creep's pace (the scene's stillness kept).
qm::steady::Turn after_creep(SteadyDetectorQM* d, int64_t nowMs) {
  if (!d->s.creepPace) return d->state.crept(nowMs);
  const int64_t waitMs = d->creep.pace_ms() * d->s.creepPace / kTenths;
  return d->state.crept_at_pace(nowMs, waitMs, d->s.settleMs);
}

// Whether the hand that held the scene at rest has left it: looked for all
// through such a rest, for the hand may leave without the scene seeming to
// move (fingertips on fewer cells than a move takes, a dark hand on pale
// print, its cells' levels taken for a light change).
bool hand_left(SteadyDetectorQM* d, const CameraFrameQM& f, int64_t nowMs) {
  if (!d->s.handWatch || d->state.held() != qm::steady::Held::kHand || !d->hand.can_look(f) ||
      !d->hand.due(nowMs))
    return false;
  d->hand.lookedMs = nowMs;
  return d->hand.share_in_view(f, d->grid, d->work.frame) * kPerMille <= d->s.handShare;
}

// What the road keeps after the state's turn: the anchor and the creep
// watch's start.
void follow_turn(SteadyDetectorQM* d, qm::steady::Turn turn) {
  using qm::steady::Turn;
  switch (turn) {
    case Turn::kMoved:
    case Turn::kCrept:
      copy_working_image(d, d->work.frame, d->work.anchor);
      break;
    case Turn::kHandLeft:
      // Settling afresh from this very view, the watch too.
      copy_working_image(d, d->work.frame, d->work.anchor);
      if (d->s.creepLevel) d->creep.begin(d->grid, d->work.frame);
      break;
    case Turn::kStilled:
      if (d->s.creepLevel) d->creep.begin(d->grid, d->work.frame);
      break;
    default:
      break;
  }
}

// The road of one frame after the checks; true when the frame is to be sent.
bool step(SteadyDetectorQM* d, const CameraFrameQM& f, int64_t nowMs) {
  using qm::steady::Turn;
  if (!d->started || f.width != d->width || f.height != d->height || nowMs < d->lastTimeMs) {
    first_frame(d, f, nowMs);
    return false;
  }
  const int64_t dtMs = qm::steady::elapsed_ms(nowMs, d->lastTimeMs);
  d->lastTimeMs = nowMs;

  // 1. Working image.
  read_working_image(d, f);

  // 2. Against the anchor, the light change taken out: the changed cells,
  // busy ones left out of the counts.
  const qm::steady::Estimators& e = d->estimators;
  const qm::steady::CompareOptions options{
      d->s.light != 0, d->s.despeckle != 0, d->s.shake * qm::steady::kAllowanceOne / kHundredths,
      d->s.shake ? int(e.tremor256) : 0, e.thresholdSixteenths};
  qm::steady::CompareScratch scratch = d->work.compare;
  scratch.left = e.busy.cells;
  d->comparison = qm::steady::compare(d->grid, d->work.frame, d->work.anchor, options, scratch);

  // 3. Estimators: busy blocks, noise, tremor and the threshold, for the
  // frames after this one. A creep is judged by the tremor felt before it.
  const bool tremorFelt = e.tremor_felt();
  d->estimators.learn(d->grid, d->comparison, scratch.changed, d->s, dtMs);

  // 4. State, and what the watches make of it: a settle that crept, a hand
  // that left the scene it held.
  Turn turn = d->state.after_comparison(d->comparison.changedShare, tremorFelt, nowMs, d->s);
  if ((turn == Turn::kSettling || turn == Turn::kSettled) && crept(d, dtMs))
    turn = after_creep(d, nowMs);
  else if (turn == Turn::kResting && hand_left(d, f, nowMs))
    turn = d->state.hand_left(nowMs);
  follow_turn(d, turn);
  if (turn != Turn::kSettled && turn != Turn::kDecided) return false;

  // 5. Decision: once per settled scene.
  if (turn == Turn::kSettled) {
    const qm::steady::Held held = decide(d, f, nowMs);
    d->state.decided(held);
    if (held != qm::steady::Held::kNone) return false;
  }

  // 6. Send, as soon as the send wait allows.
  const int64_t lastSendMs = d->state.last_send_ms();
  if (lastSendMs != INT64_MIN && !qm::waited(nowMs, lastSendMs, d->s.sendWaitMs)) {
    d->state.too_soon();
    return false;
  }
  record_send(d, f, nowMs, turn == Turn::kSettled);
  return true;
}

// Every array of the parts, cut from the detector's block: the working grid's
// for this detector's cells, the guard's for its finer grid.
bool allocate(SteadyDetectorQM* d) {
  const size_t working = size_t(qm::steady::max_padded_cells(d->s));
  return d->block.allocate([&](qm::steady::Slicer& slicer) {
    slicer.take(&d->work.frame, working);
    slicer.take(&d->work.anchor, working);
    slicer.take(&d->work.compare.predicted, working);
    slicer.take(&d->work.compare.changed, working);
    slicer.take(&d->work.compare.rowGain1024, size_t(d->s.cells) + 2);
    d->estimators.take_slices(slicer, working);
    d->creep.take_slices(slicer, working);
    d->hand.take_slices(slicer, working);
    d->guard.take_slices(slicer, d->s);
  });
}

}  // namespace

extern "C" {

QM_API SteadyDetectorQM* steadyDetectorCreate(const SteadySettingsQM* settings, int* error) {
  int e = steadySettingsCheck(settings);
  SteadyDetectorQM* d = nullptr;
  if (e == 0) {
    d = new (std::nothrow) SteadyDetectorQM{};
    if (d) d->s = qm::steady::whole_settings(settings);
    if (!d || !allocate(d)) {
      delete d;
      d = nullptr;
      e = QM_STEADY_E_NO_MEMORY;
    }
  }
  if (error) *error = e;
  if (d) start_over(d);
  return d;
}

QM_API void steadyDetectorFree(SteadyDetectorQM* d) { delete d; }

QM_API void steadyDetectorReset(SteadyDetectorQM* d) {
  if (d) start_over(d);
}

QM_API int steadyDetectorSettings(const SteadyDetectorQM* d, SteadySettingsQM* settings) {
  if (!d) return QM_STEADY_E_DETECTOR;
  if (!settings || !qm::steady::is_settings_size(settings->size)) return QM_STEADY_E_SIZE;
  qm::steady::write_settings(d->s, settings);
  return 0;
}

QM_API int steadyOutSize(const SteadyDetectorQM* d, const CameraFrameQM* frame) {
  if (!d) return QM_STEADY_E_DETECTOR;
  return qm::frame_out_size(frame, d->s.sendWhole);
}

QM_API int steadyDetectorFrame(SteadyDetectorQM* d, const CameraFrameQM* frame, int64_t nowTime,
                               unsigned char* out, size_t outCapacity) {
  if (!d) return QM_STEADY_E_DETECTOR;
  const int bytes = qm::frame_out_size(frame, d->s.sendWhole);
  if (bytes < 0) return bytes;
  if (!out || outCapacity < size_t(bytes)) return QM_FRAME_E_OUT;
  const bool send = step(d, *frame, nowTime);
  publish(d, send);
  if (!send) return 0;
  qm::write_frame_to_send(*frame, d->s.sendWhole, out);
  return bytes;
}

QM_API int steadyDetectorResult(const SteadyDetectorQM* d, SteadyResultQM* result) {
  if (!d || !result) return QM_STEADY_E_DETECTOR;
  if (!qm::steady::is_result_size(result->size)) return QM_STEADY_E_SIZE;
  qm::steady::write_result(d->result, result);
  return 0;
}

}  // extern "C"
