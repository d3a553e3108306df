/*
 * Turns text into bounded integers digit by digit and subtracts timestamps, catching 64-bit
 * overflow in both instead of letting it wrap.
 */
#include "input/number_text.h"

namespace qm_tools {

bool parse_integer(const std::string& s, int64_t lo, int64_t hi, int64_t* value, NumberForm form) {
  const bool signed_text = !s.empty() && (s[0] == '-' || s[0] == '+');
  if (signed_text && !form.sign) return false;
  const bool negative = signed_text && s[0] == '-';
  const size_t first = signed_text ? 1 : 0;
  const size_t digits = s.size() - first;
  // Leading zeros count towards max_digits, the sign does not; a lone "-" fails here.
  if (digits == 0 || (form.max_digits && digits > form.max_digits)) return false;
  int64_t v = 0;  // accumulated negatively: -INT64_MIN does not exist
  for (size_t i = first; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    if (__builtin_mul_overflow(v, 10, &v) || __builtin_sub_overflow(v, s[i] - '0', &v))
      return false;
  }
  // 9223372036854775808 without a minus accumulates to INT64_MIN, whose negation would overflow.
  if (!negative && v == INT64_MIN) return false;
  v = negative ? v : -v;
  if (v < lo || v > hi) return false;
  *value = v;
  return true;
}

int64_t time_difference(int64_t later, int64_t earlier) {
  int64_t d;
  // On overflow the order of the operands gives the bound: INT64_MAX minus -1 yields INT64_MAX.
  if (__builtin_sub_overflow(later, earlier, &d)) return later > earlier ? INT64_MAX : INT64_MIN;
  return d;
}

}  // namespace qm_tools
