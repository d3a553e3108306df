// The sizes of the settings and result records a caller hands in. A record
// grows only at its end, so a caller built with an earlier header has a
// shorter record, cut after one of its fields, and its first `size` bytes are
// the fields it knows: the library reads only those (the others take their
// shipped values) and writes only those.
#ifndef QM_STEADY_RECORDS_H_
#define QM_STEADY_RECORDS_H_

#include <cstdint>

#include "steady_detect_c.h"

namespace qm {
namespace steady {

// A settings record of size bytes is this header's or an earlier one's: it
// ends after cells or a later field.
bool is_settings_size(uint32_t size);
// The same for a result record, cut after state or a later field and sized
// as a compiler lays it out (padded to its int64_t fields' alignment once it
// has them).
bool is_result_size(uint32_t size);

// The caller's settings (of a size is_settings_size takes) as a whole record
// of this library's, the fields the caller does not have at their shipped
// values.
SteadySettingsQM whole_settings(const SteadySettingsQM* given);

// The fields of `from` that the caller's record *to holds (to->size bytes, a
// size taken), into it; to->size is kept.
void write_settings(const SteadySettingsQM& from, SteadySettingsQM* to);
void write_result(const SteadyResultQM& from, SteadyResultQM* to);

}  // namespace steady
}  // namespace qm

#endif  // QM_STEADY_RECORDS_H_
