// md-replay's table of the steady detector's settings, read from the
// library's once, on first use.
#include "replay/steady_fields.h"

#include <cctype>
#include <cstring>
#include <string>

namespace qm_tools {

// clang-format off
const SteadyHelp kSteadyHelp[] = {
    {"cells", "cells across the frame's longer side", false},
    {"cellRows", "rows read across each cell", false},
    {"average", "1: a cell is its pixels' mean, 0: its centre pixel", false},
    {"light", "1: whole-frame light changes compensated", false},
    {"adaptive", "1: the threshold follows the noise, 0: --threshold", false},
    {"threshold", "the fixed threshold, tenths of a grey level", false},
    {"thresholdMin", "lowest adaptive threshold, tenths of a level", false},
    {"thresholdMax", "highest adaptive threshold", false},
    {"noiseFactor", "adaptive threshold over the noise, tenths", false},
    {"shake", "shift forgiven, hundredths of a cell", true},
    {"despeckle", "1: a changed cell needs a changed neighbour", false},
    {"stillShare", "at most this changed is still, per mille", false},
    {"moveShare", "more than this off the rest scene moved", false},
    {"settleMs", "still this long is settled", false},
    {"sendWaitMs", "least time between two sends", false},
    {"guard", "1: the page sent last is not sent again", false},
    {"guardLevel", "print differing beyond this is a new page, tenths of a level", false},
    {"hand", "1: a hand in view holds the send", false},
    {"handShare", "skin-toned cells beyond this are a hand, per mille", false},
    {"sendWhole", "send the whole frame instead of its halving", false},
    {"guardSearch", "1: the page registered under a similarity, 0: shifts alone", false},
    {"guardPrint", "1: the page difference over the print cells, 0: over all", false},
    {"handFollow", "1: the hand's background follows a moved view", false},
    {"creepLevel", "a block's change that restarts the settle, hundredths of a level", true},
    {"handWatch", "1: a scene held for a hand settles afresh once it has left", false},
    {"quickLearn", "1: noise and tremor learned from the first frames on", false},
    {"creepPace", "after a creep, still this many tenths of its pace again", true},
};
// clang-format on
const size_t kSteadyHelpCount = sizeof kSteadyHelp / sizeof kSteadyHelp[0];

namespace {

// sendWhole is --ocr: the exact detector's text-reading flag, shared.
constexpr const char* kSendWhole = "sendWhole";

// "cellRows" as a flag's name: "cell-rows".
std::string dashed(const char* c_name) {
  // Every capital becomes a dash and its small letter, so "sendWaitMs" gives "send-wait-ms"; two
  // capitals in a row would each get a dash.
  std::string name;
  for (const char* c = c_name; *c; ++c) {
    // The cast matters because the ctype functions are undefined for negative values other than
    // EOF, which a plain char may hold.
    if (std::isupper(static_cast<unsigned char>(*c))) {
      name += '-';
      name += char(std::tolower(static_cast<unsigned char>(*c)));
    } else {
      name += *c;
    }
  }
  return name;
}

std::string flag_of(const SteadySettingInfoQM& s) {
  return std::strcmp(s.name, kSendWhole) == 0 ? "--ocr" : "--" + dashed(s.name);
}

// Matches on the library's field name, so a renamed field silently loses the tool's wording.
// nullptr is an ordinary result: help_of then falls back to the library's text.
const SteadyHelp* tool_help(const char* c_name) {
  for (size_t i = 0; i < kSteadyHelpCount; ++i)
    if (std::strcmp(kSteadyHelp[i].c_name, c_name) == 0) return &kSteadyHelp[i];
  return nullptr;
}

// The values s takes, as the help shows them: "8..128", "threshold-min..2550",
// "0 (off)..100"; nothing for a switch.
std::string range_text(const SteadySettingInfoQM& s, const SteadyHelp* help) {
  // A range of exactly 0 to 1 marks a switch, whose help text already says what the values mean.
  if (s.lowest == 0 && s.highest == 1) return "";
  std::string lowest = std::to_string(s.lowest);
  // A lowestSetting of 0 or more is an index into the library's table: the lower limit is another
  // setting, shown by its flag without the two dashes. It takes precedence over the "(off)" note.
  if (s.lowestSetting >= 0)
    lowest = flag_of(*steadySettingInfo(s.lowestSetting)).substr(2);
  else if (help && help->lowest_is_off)
    lowest += " (off)";
  return ", " + lowest + ".." + std::to_string(s.highest);
}

// The unit is added only to the library's wording; the tool's own texts are used as written. The
// range brings its own leading comma, or is empty for a switch.
std::string help_of(const SteadySettingInfoQM& s) {
  const SteadyHelp* help = tool_help(s.name);
  std::string text = help ? help->text : s.help;
  if (!help && *s.unit) text += std::string(", ") + s.unit;
  return text + range_text(s, help);
}

// Keeps the library's index order, which is the order every reader of the table sees.
std::vector<SteadyField> read_library_table() {
  std::vector<SteadyField> fields;
  for (int i = 0; i < steadySettingCount(); ++i) {
    const SteadySettingInfoQM& s = *steadySettingInfo(i);
    // The braces fill SteadyField by position, so its members and this list must change together.
    // offset, code and shipped are all numbers, and the compiler may not notice two of them
    // swapped.
    fields.push_back({flag_of(s), s.name, s.offset, s.code, s.shipped, help_of(s),
                      std::strcmp(s.name, kSendWhole) != 0});
  }
  return fields;
}

}  // namespace

// Built once, on the first call, and constant afterwards, so references and pointers into the
// table stay valid for as long as the program normally runs.
const std::vector<SteadyField>& steady_fields() {
  static const std::vector<SteadyField> fields = read_library_table();
  return fields;
}

// Reads the int found f.offset bytes into the record. f must therefore come from steady_fields(),
// whose offsets are the library's; nothing here checks that the offset lies inside s.
int steady_value(const SteadySettingsQM& s, const SteadyField& f) {
  int v;
  std::memcpy(&v, reinterpret_cast<const char*>(&s) + f.offset, sizeof v);
  return v;
}

// Stores the value as given, without a range check; a value out of range is refused only when
// steadySettingsCheck sees the record.
void set_steady_value(SteadySettingsQM* s, const SteadyField& f, int value) {
  std::memcpy(reinterpret_cast<char*>(s) + f.offset, &value, sizeof value);
}

// Compares refusal codes, not table positions. A code that belongs to no field gives nullptr,
// which the caller must test for.
const SteadyField* steady_field_of_code(int code) {
  for (const SteadyField& f : steady_fields())
    if (f.code == code) return &f;
  return nullptr;
}

}  // namespace qm_tools
