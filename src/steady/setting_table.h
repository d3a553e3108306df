// The steady detector's settings, each stated once: its field, refusal code,
// range, shipped value, unit and a line of help. steadySettingsDefaults,
// steadySettingsCheck, steadyErrorText and steadySettingInfo all walk this
// table, so that a setting added to the record is added here and nowhere
// else in the library.
#ifndef QM_STEADY_SETTING_TABLE_H_
#define QM_STEADY_SETTING_TABLE_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "steady/limits.h"
#include "steady_detect_c.h"

namespace qm {
namespace steady {

// A setting's range that starts at no other setting.
constexpr size_t kNoField = SIZE_MAX;

struct Setting {
  const char* name;  // the field's name, "cells"
  size_t offset;     // where the field (an int) lies in SteadySettingsQM
  int code;          // steadySettingsCheck's refusal of it
  int lowest, highest;
  // kNoField, or the offset of an earlier setting whose value this one may
  // not be below (thresholdMax from thresholdMin).
  size_t lowestFrom;
  int shipped;
  const char* unit;  // what the value counts in; "" for a count or a switch
  const char* help;  // what it sets
};

// A field's name and offset, written once.
#define QM_STEADY_FIELD(field) #field, offsetof(SteadySettingsQM, field)

constexpr const char* kTenthsOfAGreyLevel = "tenths of a grey level";
constexpr const char* kPerMille = "per mille";
constexpr int kMaxMs = 3600000;  // an hour

// In field order: the order in which the check names the first refusal.
// clang-format off
constexpr Setting kSettings[] = {
    {QM_STEADY_FIELD(cells), QM_STEADY_E_CELLS, 8, kMaxCells, kNoField, 64, "",
     "cells across the frame's longer side"},
    {QM_STEADY_FIELD(cellRows), QM_STEADY_E_CELL_ROWS, 1, kMaxCellRows, kNoField, 4, "",
     "rows read across each cell and averaged"},
    {QM_STEADY_FIELD(average), QM_STEADY_E_AVERAGE, 0, 1, kNoField, 1, "",
     "1: a cell is the mean of its rows read; 0: its centre pixel"},
    {QM_STEADY_FIELD(light), QM_STEADY_E_LIGHT, 0, 1, kNoField, 1, "",
     "1: whole-frame light changes compensated"},
    {QM_STEADY_FIELD(adaptive), QM_STEADY_E_ADAPTIVE, 0, 1, kNoField, 1, "",
     "1: the threshold follows the noise; 0: the fixed threshold"},
    {QM_STEADY_FIELD(threshold), QM_STEADY_E_THRESHOLD, 1, 2550, kNoField, 80,
     kTenthsOfAGreyLevel, "the fixed threshold of a changed cell"},
    {QM_STEADY_FIELD(thresholdMin), QM_STEADY_E_THRESHOLD_MIN, 1, 2550, kNoField, 25,
     kTenthsOfAGreyLevel, "lowest adaptive threshold"},
    {QM_STEADY_FIELD(thresholdMax), QM_STEADY_E_THRESHOLD_MAX, 1, 2550,
     offsetof(SteadySettingsQM, thresholdMin), 300, kTenthsOfAGreyLevel,
     "highest adaptive threshold"},
    {QM_STEADY_FIELD(noiseFactor), QM_STEADY_E_NOISE_FACTOR, 10, 200, kNoField, 60, "tenths",
     "adaptive threshold over the measured noise"},
    {QM_STEADY_FIELD(shake), QM_STEADY_E_SHAKE, 0, 100, kNoField, 30, "hundredths of a cell",
     "shift forgiven (0: none)"},
    {QM_STEADY_FIELD(despeckle), QM_STEADY_E_DESPECKLE, 0, 1, kNoField, 1, "",
     "1: a changed cell needs a changed neighbour"},
    {QM_STEADY_FIELD(stillShare), QM_STEADY_E_STILL_SHARE, 0, 1000, kNoField, 12, kPerMille,
     "at most this share of the cells changed: still"},
    {QM_STEADY_FIELD(moveShare), QM_STEADY_E_MOVE_SHARE, 0, 1000,
     offsetof(SteadySettingsQM, stillShare), 25, kPerMille,
     "more than this share differing from the scene at rest: moved"},
    {QM_STEADY_FIELD(settleMs), QM_STEADY_E_SETTLE_MS, 0, 60000, kNoField, 350, "ms",
     "still this long: settled"},
    {QM_STEADY_FIELD(sendWaitMs), QM_STEADY_E_SEND_WAIT_MS, 0, kMaxMs, kNoField, 500, "ms",
     "least time between two sends"},
    {QM_STEADY_FIELD(guard), QM_STEADY_E_GUARD, 0, 1, kNoField, 1, "",
     "1: the page sent last is not sent again"},
    {QM_STEADY_FIELD(guardLevel), QM_STEADY_E_GUARD_LEVEL, 1, 2550, kNoField, 55,
     kTenthsOfAGreyLevel, "print differing from the last page by more: a new page"},
    {QM_STEADY_FIELD(hand), QM_STEADY_E_HAND, 0, 1, kNoField, 1, "",
     "1: a hand in view holds the send"},
    {QM_STEADY_FIELD(handShare), QM_STEADY_E_HAND_SHARE, 1, 1000, kNoField, 12, kPerMille,
     "skin-toned cells beyond this share: a hand"},
    {QM_STEADY_FIELD(sendWhole), QM_STEADY_E_SEND_WHOLE, 0, 1, kNoField, 0, "",
     "1: the whole frame is sent; 0: halved"},
    {QM_STEADY_FIELD(guardSearch), QM_STEADY_E_GUARD_SEARCH, 0, 1, kNoField, 1, "",
     "1: the page registered under a similarity; 0: shifts alone"},
    {QM_STEADY_FIELD(guardPrint), QM_STEADY_E_GUARD_PRINT, 0, 1, kNoField, 1, "",
     "1: the page difference over the cells with print; 0: over all"},
    {QM_STEADY_FIELD(handFollow), QM_STEADY_E_HAND_FOLLOW, 0, 1, kNoField, 1, "",
     "1: the hand's background follows the page when the view moved"},
    {QM_STEADY_FIELD(creepLevel), QM_STEADY_E_CREEP_LEVEL, 0, 1000, kNoField, 38,
     "hundredths of a grey level",
     "blocks changed by more since the settle began: it starts again (0: off)"},
    {QM_STEADY_FIELD(handWatch), QM_STEADY_E_HAND_WATCH, 0, 1, kNoField, 1, "",
     "1: a scene held for a hand settles afresh once the hand has left"},
    {QM_STEADY_FIELD(quickLearn), QM_STEADY_E_QUICK_LEARN, 0, 1, kNoField, 1, "",
     "1: noise and tremor learned from the first frames on, as their mean"},
    {QM_STEADY_FIELD(creepPace), QM_STEADY_E_CREEP_PACE, 0, 1000, kNoField, 20, "tenths",
     "after a creep, still again for this share of its pace (the longer of its last two "
     "steps), at most a settle's wait (0: the settle afresh)"},
};
// clang-format on

#undef QM_STEADY_FIELD

constexpr int kSettingCount = int(sizeof kSettings / sizeof kSettings[0]);

// The refusal code of the setting at index i: one below the last, in field
// order, from QM_STEADY_E_CELLS, past QM_STEADY_E_NO_MEMORY (which the
// settings added after it step over).
constexpr int code_of_setting(int i) {
  const int code = QM_STEADY_E_CELLS - i;
  return code <= QM_STEADY_E_NO_MEMORY ? code - 1 : code;
}

// The index of the setting a refusal code names, or -1.
constexpr int setting_of_code(int code) {
  for (int i = 0; i < kSettingCount; ++i)
    if (code_of_setting(i) == code) return i;
  return -1;
}

// A switch takes 0 or 1.
constexpr bool is_switch(const Setting& s) { return s.lowest == 0 && s.highest == 1; }

// The index of the setting at offset, or -1.
constexpr int setting_at(size_t offset) {
  for (int i = 0; i < kSettingCount; ++i)
    if (kSettings[i].offset == offset) return i;
  return -1;
}

// Every int field of the record once, in its order, each code one below the
// last but past QM_STEADY_E_NO_MEMORY (the header's codes run in field order), a range that starts
// at another field starting at an earlier one, the shipped values in range.
constexpr bool table_matches_record() {
  size_t next = offsetof(SteadySettingsQM, cells);
  for (int i = 0; i < kSettingCount; ++i) {
    const Setting& s = kSettings[i];
    if (s.offset != next || s.code != code_of_setting(i)) return false;
    if (s.lowestFrom != kNoField && !(setting_at(s.lowestFrom) >= 0 && s.lowestFrom < s.offset))
      return false;
    if (s.shipped < s.lowest || s.shipped > s.highest) return false;
    if (s.lowestFrom != kNoField && s.shipped < kSettings[setting_at(s.lowestFrom)].shipped)
      return false;
    next += sizeof(int);
  }
  return next == sizeof(SteadySettingsQM);
}
static_assert(table_matches_record(), "kSettings lists the settings record's fields in order");

// The value of the setting at offset.
inline int value_at(const SteadySettingsQM& s, size_t offset) {
  int v;
  std::memcpy(&v, reinterpret_cast<const char*>(&s) + offset, sizeof v);
  return v;
}

inline void set_value_at(SteadySettingsQM* s, size_t offset, int v) {
  std::memcpy(reinterpret_cast<char*>(s) + offset, &v, sizeof v);
}

// The shipped settings, a whole record of this library's.
inline SteadySettingsQM shipped_settings() {
  SteadySettingsQM s{};
  s.size = sizeof s;
  for (const Setting& f : kSettings) set_value_at(&s, f.offset, f.shipped);
  return s;
}

}  // namespace steady
}  // namespace qm

#endif  // QM_STEADY_SETTING_TABLE_H_
