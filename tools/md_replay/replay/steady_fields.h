// The steady detector's settings as md-replay names them: one table, in the
// settings record's field order, that the flags (--cells 48), --sweep
// (cells=32:64:16), the usage text, the describing lines and the shipping
// lines all read. It is made from the library's own table
// (steadySettingInfo): the fields, their names, ranges and shipped values
// are the library's, the flags its names in dashes (cellRows: --cell-rows),
// and only the wording of the help is the tool's. steadySettingsCheck
// decides, and steadyErrorText says why a value is refused.
#ifndef QM_TOOLS_REPLAY_STEADY_FIELDS_H_
#define QM_TOOLS_REPLAY_STEADY_FIELDS_H_

#include <cstddef>
#include <string>
#include <vector>

#include "steady_detect_c.h"

namespace qm_tools {

struct SteadyField {
  std::string flag;    // "--cells"; --sweep names it without the dashes
  std::string c_name;  // "cells", the field as an app sets it
  size_t offset;       // of the field (an int) in SteadySettingsQM
  int code;            // steadySettingsCheck's refusal of this field
  int shipped;         // its value after steadySettingsDefaults
  std::string help;    // what it sets and the values it takes, for --help
  // False for sendWhole: it is the text-reading flag both detectors share,
  // --ocr, which takes no value; --sweep names it "ocr".
  bool takes_value;
};

// Every setting of the library's, in field order.
const std::vector<SteadyField>& steady_fields();

// Field f of s.
int steady_value(const SteadySettingsQM& s, const SteadyField& f);
void set_steady_value(SteadySettingsQM* s, const SteadyField& f, int value);

// The field steadySettingsCheck refused with code, or nullptr.
const SteadyField* steady_field_of_code(int code);

// "cells", as --sweep names field f.
inline const char* steady_sweep_name(const SteadyField& f) { return f.flag.c_str() + 2; }

// The tool's wording of a setting's help, ahead of the values it takes
// ("cells across the frame's longer side", then ", 8..128"). A setting the
// library has and this list does not is described in the library's words.
struct SteadyHelp {
  const char* c_name;
  const char* text;
  bool lowest_is_off;  // the lowest value turns the part off: "0 (off)..100"
};
extern const SteadyHelp kSteadyHelp[];
extern const size_t kSteadyHelpCount;

}  // namespace qm_tools

#endif  // QM_TOOLS_REPLAY_STEADY_FIELDS_H_
