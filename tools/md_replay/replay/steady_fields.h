// The steady detector's settings as md-replay names them: one table, in the
// settings record's field order, that the flags (--cells 48), --sweep
// (cells=32:64:16), the usage text, the describing lines and the shipping
// lines all read. The ranges are the library's: steadySettingsCheck decides,
// and steadyErrorText says why a value is refused.
#ifndef QM_TOOLS_REPLAY_STEADY_FIELDS_H_
#define QM_TOOLS_REPLAY_STEADY_FIELDS_H_

#include <cstddef>

#include "steady_detect_c.h"

namespace qm_tools {

struct SteadyField {
  const char* flag;  // "--cells"; --sweep names it without the dashes
  int SteadySettingsQM::*field;
  const char* c_name;  // "cells", the field as an app sets it
  int code;            // steadySettingsCheck's refusal of this field
  const char* help;    // what it sets, for --help
};

// sendWhole is the text-reading flag both detectors share, --ocr, which takes
// no value; --sweep names it "ocr".
inline constexpr SteadyField kSteadyFields[] = {
    {"--cells", &SteadySettingsQM::cells, "cells", QM_STEADY_E_CELLS,
     "cells across the frame's longer side, 8..128"},
    {"--cell-rows", &SteadySettingsQM::cellRows, "cellRows", QM_STEADY_E_CELL_ROWS,
     "rows read across each cell, 1..32"},
    {"--average", &SteadySettingsQM::average, "average", QM_STEADY_E_AVERAGE,
     "1: a cell is its pixels' mean, 0: its centre pixel"},
    {"--light", &SteadySettingsQM::light, "light", QM_STEADY_E_LIGHT,
     "1: whole-frame light changes compensated"},
    {"--adaptive", &SteadySettingsQM::adaptive, "adaptive", QM_STEADY_E_ADAPTIVE,
     "1: the threshold follows the noise, 0: --threshold"},
    {"--threshold", &SteadySettingsQM::threshold, "threshold", QM_STEADY_E_THRESHOLD,
     "the fixed threshold, tenths of a grey level, 1..2550"},
    {"--threshold-min", &SteadySettingsQM::thresholdMin, "thresholdMin", QM_STEADY_E_THRESHOLD_MIN,
     "lowest adaptive threshold, tenths of a level, 1..2550"},
    {"--threshold-max", &SteadySettingsQM::thresholdMax, "thresholdMax", QM_STEADY_E_THRESHOLD_MAX,
     "highest adaptive threshold, threshold-min..2550"},
    {"--noise-factor", &SteadySettingsQM::noiseFactor, "noiseFactor", QM_STEADY_E_NOISE_FACTOR,
     "adaptive threshold over the noise, tenths, 10..200"},
    {"--shake", &SteadySettingsQM::shake, "shake", QM_STEADY_E_SHAKE,
     "shift forgiven, hundredths of a cell, 0 (off)..100"},
    {"--despeckle", &SteadySettingsQM::despeckle, "despeckle", QM_STEADY_E_DESPECKLE,
     "1: a changed cell needs a changed neighbour"},
    {"--still-share", &SteadySettingsQM::stillShare, "stillShare", QM_STEADY_E_STILL_SHARE,
     "at most this changed is still, per mille, 0..1000"},
    {"--move-share", &SteadySettingsQM::moveShare, "moveShare", QM_STEADY_E_MOVE_SHARE,
     "more than this off the rest scene moved, still-share..1000"},
    {"--settle-ms", &SteadySettingsQM::settleMs, "settleMs", QM_STEADY_E_SETTLE_MS,
     "still this long is settled, 0..60000"},
    {"--send-wait-ms", &SteadySettingsQM::sendWaitMs, "sendWaitMs", QM_STEADY_E_SEND_WAIT_MS,
     "least time between two sends, 0..3600000"},
    {"--guard", &SteadySettingsQM::guard, "guard", QM_STEADY_E_GUARD,
     "1: the page sent last is not sent again"},
    {"--guard-level", &SteadySettingsQM::guardLevel, "guardLevel", QM_STEADY_E_GUARD_LEVEL,
     "print differing beyond this is a new page, tenths of a level, 1..2550"},
    {"--hand", &SteadySettingsQM::hand, "hand", QM_STEADY_E_HAND,
     "1: a hand in view holds the send"},
    {"--hand-share", &SteadySettingsQM::handShare, "handShare", QM_STEADY_E_HAND_SHARE,
     "skin-toned cells beyond this are a hand, per mille, 1..1000"},
    {"--ocr", &SteadySettingsQM::sendWhole, "sendWhole", QM_STEADY_E_SEND_WHOLE,
     "send the whole frame instead of its halving"},
};

inline constexpr size_t kSteadyFieldCount = sizeof kSteadyFields / sizeof kSteadyFields[0];

// The field steadySettingsCheck refused with code, or nullptr.
inline const SteadyField* steady_field_of_code(int code) {
  for (const SteadyField& f : kSteadyFields)
    if (f.code == code) return &f;
  return nullptr;
}

// "cells", as --sweep names field f.
inline const char* steady_sweep_name(const SteadyField& f) { return f.flag + 2; }

}  // namespace qm_tools

#endif  // QM_TOOLS_REPLAY_STEADY_FIELDS_H_
