// Whole numbers as md-replay reads them, in its flags, its --sweep ranges,
// the Y4M header, the timestamps file and the truth file: decimal digits,
// and where the form allows it a leading '-' or '+'; and the difference of
// two timestamps, which may be any signed 64-bit values.
#ifndef QM_TOOLS_INPUT_NUMBER_TEXT_H_
#define QM_TOOLS_INPUT_NUMBER_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace qm_tools {

// How a number may be written: signed or digits only, and at most so many
// digits (0: any count, the value within 64 bits).
struct NumberForm {
  bool sign = true;
  size_t max_digits = 0;
};

// The number that text is, in [lo, hi]; false, *value untouched, for
// anything else (blanks included).
bool parse_integer(const std::string& text, int64_t lo, int64_t hi, int64_t* value,
                   NumberForm form = {});

// later - earlier, held to the 64-bit range: two timestamps far apart (one
// below zero, one above) differ by more than 64 bits hold.
int64_t time_difference(int64_t later, int64_t earlier);

}  // namespace qm_tools

#endif  // QM_TOOLS_INPUT_NUMBER_TEXT_H_
