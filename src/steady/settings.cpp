// The steady detector's settings: the shipped values, the ranges accepted,
// and the texts of its codes.
#include "steady_detect_c.h"

namespace {

// One range a field: its refusal code and the values it takes.
struct Range {
  // A pointer to member lets one loop in steadySettingsCheck read each field as s->*field. It fits
  // int fields only, so size, a uint32_t, is checked apart.
  int SteadySettingsQM::*field;
  int code;
  // Both ends are accepted: with 8 and 128, the values 8 and 128 pass while 7 and 129 are refused.
  int lo, hi;
};

// One hour. The text for sendWaitMs writes the number out, so the two change together.
constexpr int kMaxMs = 3600000;

// The rows stand in the order of the record's fields and the check stops at the first bad one, so
// this order decides which code is reported: cells 4 together with shake 200 gives
// QM_STEADY_E_CELLS. The limits are repeated in the texts of steadyErrorText, and a field without
// a row here goes unchecked.
constexpr Range kRanges[] = {
    {&SteadySettingsQM::cells, QM_STEADY_E_CELLS, 8, 128},
    {&SteadySettingsQM::cellRows, QM_STEADY_E_CELL_ROWS, 1, 32},
    {&SteadySettingsQM::average, QM_STEADY_E_AVERAGE, 0, 1},
    {&SteadySettingsQM::light, QM_STEADY_E_LIGHT, 0, 1},
    {&SteadySettingsQM::adaptive, QM_STEADY_E_ADAPTIVE, 0, 1},
    {&SteadySettingsQM::threshold, QM_STEADY_E_THRESHOLD, 1, 2550},
    {&SteadySettingsQM::thresholdMin, QM_STEADY_E_THRESHOLD_MIN, 1, 2550},
    {&SteadySettingsQM::thresholdMax, QM_STEADY_E_THRESHOLD_MAX, 1, 2550},
    {&SteadySettingsQM::noiseFactor, QM_STEADY_E_NOISE_FACTOR, 10, 200},
    {&SteadySettingsQM::shake, QM_STEADY_E_SHAKE, 0, 100},
    {&SteadySettingsQM::despeckle, QM_STEADY_E_DESPECKLE, 0, 1},
    {&SteadySettingsQM::stillShare, QM_STEADY_E_STILL_SHARE, 0, 1000},
    {&SteadySettingsQM::moveShare, QM_STEADY_E_MOVE_SHARE, 0, 1000},
    {&SteadySettingsQM::settleMs, QM_STEADY_E_SETTLE_MS, 0, 60000},
    {&SteadySettingsQM::sendWaitMs, QM_STEADY_E_SEND_WAIT_MS, 0, kMaxMs},
    {&SteadySettingsQM::guard, QM_STEADY_E_GUARD, 0, 1},
    {&SteadySettingsQM::guardLevel, QM_STEADY_E_GUARD_LEVEL, 1, 2550},
    {&SteadySettingsQM::hand, QM_STEADY_E_HAND, 0, 1},
    {&SteadySettingsQM::handShare, QM_STEADY_E_HAND_SHARE, 1, 1000},
    {&SteadySettingsQM::sendWhole, QM_STEADY_E_SEND_WHOLE, 0, 1},
};

}  // namespace

extern "C" {

// Clears the whole record before filling it, so a field added without a line here starts at 0. The
// values set must pass steadySettingsCheck, including its two cross-field rules (300 is not below
// 25, nor 25 below 12).
QM_API void steadySettingsDefaults(SteadySettingsQM* s) {
  if (!s) return;
  *s = SteadySettingsQM{};
  // steadySettingsCheck refuses a record without exactly this size, so a caller who fills the
  // fields by hand must set it too.
  s->size = sizeof(SteadySettingsQM);
  s->cells = 64;
  s->cellRows = 4;
  s->average = 1;
  s->light = 1;
  s->adaptive = 1;
  // Tenths of a grey level: 80 is 8.0 levels, and the adaptive bounds 25 and 300 are 2.5 and 30.
  s->threshold = 80;
  s->thresholdMin = 25;
  s->thresholdMax = 300;
  // Tenths: 60 is six times the measured noise, so a spread of 0.5 levels asks for a threshold of
  // 3.0.
  s->noiseFactor = 60;
  s->shake = 30;
  s->despeckle = 1;
  // Per mille of the cells: on a grid of 64 by 48 (3072 cells), 12 is passed at 37 changed cells
  // and moveShare's 25 at 77.
  s->stillShare = 12;
  s->moveShare = 25;
  s->settleMs = 350;
  s->sendWaitMs = 500;
  s->guard = 1;
  s->guardLevel = 15;
  s->hand = 1;
  s->handShare = 12;
  s->sendWhole = 0;
}

QM_API int steadySettingsCheck(const SteadySettingsQM* s) {
  // The size is compared before any other field is read, since a record of another size may not
  // hold them all.
  if (!s || s->size != sizeof(SteadySettingsQM)) return QM_STEADY_E_SIZE;
  for (const Range& r : kRanges) {
    const int v = s->*r.field;
    if (v < r.lo || v > r.hi) return r.code;
  }
  // Ranges that depend on another field.
  if (s->thresholdMax < s->thresholdMin) return QM_STEADY_E_THRESHOLD_MAX;
  // Equal shares pass. Raising stillShare alone to 40 clears the table but fails here, under
  // moveShare's code, although moveShare was not touched.
  if (s->moveShare < s->stillShare) return QM_STEADY_E_MOVE_SHARE;
  return 0;
}

// The texts returned by these cases are string literals, so the caller neither frees nor copies
// them.
QM_API const char* steadyErrorText(int code) {
  switch (code) {
    case QM_STEADY_E_DETECTOR:
      return "no steady detector, or no result record";
    case QM_STEADY_E_SIZE:
      return "no settings or result record, or its size is not one this library knows";
    case QM_STEADY_E_CELLS:
      return "cells: from 8 to 128";
    case QM_STEADY_E_CELL_ROWS:
      return "cellRows: from 1 to 32";
    case QM_STEADY_E_AVERAGE:
      return "average: 0 or 1";
    case QM_STEADY_E_LIGHT:
      return "light: 0 or 1";
    case QM_STEADY_E_ADAPTIVE:
      return "adaptive: 0 or 1";
    case QM_STEADY_E_THRESHOLD:
      return "threshold: from 1 to 2550 tenths of a grey level";
    case QM_STEADY_E_THRESHOLD_MIN:
      return "thresholdMin: from 1 to 2550 tenths of a grey level";
    case QM_STEADY_E_THRESHOLD_MAX:
      return "thresholdMax: from thresholdMin to 2550 tenths of a grey level";
    case QM_STEADY_E_NOISE_FACTOR:
      return "noiseFactor: from 10 to 200 tenths";
    case QM_STEADY_E_SHAKE:
      return "shake: from 0 to 100 hundredths of a cell";
    case QM_STEADY_E_DESPECKLE:
      return "despeckle: 0 or 1";
    case QM_STEADY_E_STILL_SHARE:
      return "stillShare: from 0 to 1000 per mille";
    case QM_STEADY_E_MOVE_SHARE:
      return "moveShare: from stillShare to 1000 per mille";
    case QM_STEADY_E_SETTLE_MS:
      return "settleMs: from 0 to 60000 ms";
    case QM_STEADY_E_SEND_WAIT_MS:
      return "sendWaitMs: from 0 to 3600000 ms";
    case QM_STEADY_E_GUARD:
      return "guard: 0 or 1";
    case QM_STEADY_E_GUARD_LEVEL:
      return "guardLevel: from 1 to 2550 tenths of a grey level";
    case QM_STEADY_E_HAND:
      return "hand: 0 or 1";
    case QM_STEADY_E_HAND_SHARE:
      return "handShare: from 1 to 1000 per mille";
    case QM_STEADY_E_SEND_WHOLE:
      return "sendWhole: 0 or 1";
    case QM_STEADY_E_NO_MEMORY:
      return "no memory for the steady detector";
    default:
      // Codes not listed above are passed on to the frame codes' own texts, so a caller can hand
      // any negative result of steadyDetectorFrame to this one function.
      return getFrameErrorText(code);
  }
}

// An unknown value, such as the 0 a result holds before the first frame, gives an empty string and
// not NULL, so the result can be printed directly.
QM_API const char* steadyStateText(int state) {
  switch (state) {
    case QM_STEADY_MOVING:
      return "moving";
    case QM_STEADY_SETTLING:
      return "settling";
    case QM_STEADY_SETTLED:
      return "settled";
    case QM_STEADY_REST:
      return "rest";
    default:
      return "";
  }
}

QM_API const char* steadyHeldText(int held) {
  switch (held) {
    case QM_STEADY_HELD_NONE:
      return "none";
    case QM_STEADY_HELD_NOT_SETTLED:
      return "not settled";
    case QM_STEADY_HELD_TOO_SOON:
      return "too soon";
    case QM_STEADY_HELD_SAME_PAGE:
      return "same page";
    case QM_STEADY_HELD_HAND:
      return "hand";
    default:
      return "";
  }
}

}  // extern "C"
