// The steady detector's settings: the shipped values, the ranges accepted,
// the description of each setting, and the texts of its codes, all from the
// settings table (setting_table.h).
#include <cstddef>

#include "steady/records.h"
#include "steady/setting_table.h"
#include "steady_detect_c.h"

namespace {

using qm::steady::kNoField;
using qm::steady::kSettingCount;
using qm::steady::kSettings;
using qm::steady::Setting;

// ---- Refusal texts, made from the table when the library is compiled -------

// "cells: from 8 to 128", "thresholdMax: from thresholdMin to 2550 tenths of
// a grey level", "average: 0 or 1".
struct RefusalText {
  char bytes[80];
};

constexpr size_t append(RefusalText& t, size_t at, const char* text) {
  while (*text) t.bytes[at++] = *text++;
  return at;
}

constexpr size_t append_number(RefusalText& t, size_t at, int n) {
  if (n < 0) {
    t.bytes[at++] = '-';
    n = -n;
  }
  char digits[12] = {};
  int count = 0;
  do {
    digits[count++] = char('0' + n % 10);
    n /= 10;
  } while (n > 0);
  while (count > 0) t.bytes[at++] = digits[--count];
  return at;
}

constexpr RefusalText refusal_text(const Setting& s) {
  RefusalText t{};
  size_t at = append(t, append(t, 0, s.name), ": ");
  if (qm::steady::is_switch(s)) {
    append(t, at, "0 or 1");
    return t;
  }
  at = append(t, at, "from ");
  at = s.lowestFrom == kNoField
           ? append_number(t, at, s.lowest)
           : append(t, at, kSettings[qm::steady::setting_at(s.lowestFrom)].name);
  at = append_number(t, append(t, at, " to "), s.highest);
  if (*s.unit) append(t, append(t, at, " "), s.unit);
  return t;
}

struct RefusalTexts {
  RefusalText of[kSettingCount];
};

constexpr RefusalTexts refusal_texts() {
  RefusalTexts all{};
  for (int i = 0; i < kSettingCount; ++i) all.of[i] = refusal_text(kSettings[i]);
  return all;
}

constexpr RefusalTexts kRefusalTexts = refusal_texts();

// ---- The settings as steadySettingInfo describes them ----------------------

constexpr SteadySettingInfoQM info_of(const Setting& s) {
  const int lowestSetting = s.lowestFrom == kNoField ? -1 : qm::steady::setting_at(s.lowestFrom);
  const uint32_t offset = uint32_t(s.offset);
  return {s.name, s.unit, s.help, offset, s.code, s.lowest, s.highest, lowestSetting, s.shipped};
}

struct Infos {
  SteadySettingInfoQM of[kSettingCount];
};

constexpr Infos infos() {
  Infos all{};
  for (int i = 0; i < kSettingCount; ++i) all.of[i] = info_of(kSettings[i]);
  return all;
}

constexpr Infos kInfos = infos();

// ---- The check --------------------------------------------------------------

// 0, or the setting's code when s holds it out of its range.
int check_setting(const SteadySettingsQM& s, const Setting& f) {
  const int v = qm::steady::value_at(s, f.offset);
  if (v < f.lowest || v > f.highest) return f.code;
  if (f.lowestFrom != kNoField && v < qm::steady::value_at(s, f.lowestFrom)) return f.code;
  return 0;
}

}  // namespace

extern "C" {

QM_API void steadySettingsDefaults(SteadySettingsQM* s) {
  if (s) *s = qm::steady::shipped_settings();
}

QM_API int steadySettingsDefaultsSized(SteadySettingsQM* s, uint32_t size) {
  if (!s || !qm::steady::is_settings_size(size)) return QM_STEADY_E_SIZE;
  s->size = size;
  qm::steady::write_settings(qm::steady::shipped_settings(), s);
  return 0;
}

// Field by field in field order, so that a range that starts at an earlier
// field is checked in its own place, after that field and before the later
// ones.
QM_API int steadySettingsCheck(const SteadySettingsQM* s) {
  if (!s || !qm::steady::is_settings_size(s->size)) return QM_STEADY_E_SIZE;
  const SteadySettingsQM whole = qm::steady::whole_settings(s);
  for (const Setting& f : kSettings)
    if (const int code = check_setting(whole, f)) return code;
  return 0;
}

QM_API int steadySettingCount(void) { return kSettingCount; }

QM_API const SteadySettingInfoQM* steadySettingInfo(int index) {
  return index >= 0 && index < kSettingCount ? &kInfos.of[index] : nullptr;
}

QM_API const char* steadyErrorText(int code) {
  // The settings' codes run down from QM_STEADY_E_CELLS in field order.
  if (code <= QM_STEADY_E_CELLS) {
    const int i = qm::steady::setting_of_code(code);
    if (i >= 0) return kRefusalTexts.of[i].bytes;
  }
  switch (code) {
    case QM_STEADY_E_DETECTOR:
      return "no steady detector, or no result record";
    case QM_STEADY_E_SIZE:
      return "no settings or result record, or its size is not one this library knows";
    case QM_STEADY_E_NO_MEMORY:
      return "no memory for the steady detector";
    default:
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
