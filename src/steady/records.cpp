// The sizes a caller's settings and result records may have, and reading and
// writing only the fields a caller's record holds.
#include "steady/records.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "steady/setting_table.h"

namespace qm {
namespace steady {

namespace {

// Where a field lies in its record and how it is aligned.
struct Span {
  size_t offset, bytes, alignment;
};

#define QM_SPAN(record, field) \
  Span { offsetof(record, field), sizeof(record::field), alignof(decltype(record::field)) }

// The result record's fields after its size, in order.
constexpr Span kResultFields[] = {
    QM_SPAN(SteadyResultQM, state),          QM_SPAN(SteadyResultQM, held),
    QM_SPAN(SteadyResultQM, sent),           QM_SPAN(SteadyResultQM, changed),
    QM_SPAN(SteadyResultQM, light),          QM_SPAN(SteadyResultQM, noise),
    QM_SPAN(SteadyResultQM, threshold),      QM_SPAN(SteadyResultQM, skin),
    QM_SPAN(SteadyResultQM, pageDifference), QM_SPAN(SteadyResultQM, stillMs),
    QM_SPAN(SteadyResultQM, lastSendMs),     QM_SPAN(SteadyResultQM, gridWidth),
    QM_SPAN(SteadyResultQM, gridHeight),
};

#undef QM_SPAN

constexpr size_t round_up(size_t n, size_t alignment) {
  return (n + alignment - 1) / alignment * alignment;
}

// The record cut after one of its fields, as a caller's compiler makes it
// (sizeof): up to the end of that field, padded to the largest alignment of
// the fields it has. (Cut after gridWidth, the result record is 64 bytes, as
// the whole one: gridHeight then lands in the caller's padding.)
template <size_t N>
constexpr bool is_cut_size(const Span (&fields)[N], size_t size) {
  size_t alignment = alignof(uint32_t);  // the size field's
  for (const Span& f : fields) {
    alignment = std::max(alignment, f.alignment);
    if (size == round_up(f.offset + f.bytes, alignment)) return true;
  }
  return false;
}

// The last field listed ends the record: a field added to it is added to the
// list too.
template <size_t N>
constexpr size_t whole_size(const Span (&fields)[N]) {
  size_t alignment = alignof(uint32_t);
  for (const Span& f : fields) alignment = std::max(alignment, f.alignment);
  return round_up(fields[N - 1].offset + fields[N - 1].bytes, alignment);
}
static_assert(whole_size(kResultFields) == sizeof(SteadyResultQM),
              "kResultFields lists the result record's fields up to its end");

// The settings are ints, one a setting of the table.
constexpr bool is_settings_cut(size_t size) {
  for (const Setting& s : kSettings)
    if (size == s.offset + sizeof(int)) return true;
  return false;
}

// Bytes first to size of from (the fields after the size field that a
// record of size bytes holds) into to.
void copy_fields(const void* from, void* to, size_t first, size_t size) {
  std::memcpy(static_cast<char*>(to) + first, static_cast<const char*>(from) + first, size - first);
}

}  // namespace

bool is_settings_size(uint32_t size) { return is_settings_cut(size); }

bool is_result_size(uint32_t size) { return is_cut_size(kResultFields, size); }

SteadySettingsQM whole_settings(const SteadySettingsQM* given) {
  SteadySettingsQM s = shipped_settings();
  copy_fields(given, &s, offsetof(SteadySettingsQM, cells), given->size);
  return s;
}

void write_settings(const SteadySettingsQM& from, SteadySettingsQM* to) {
  copy_fields(&from, to, offsetof(SteadySettingsQM, cells), to->size);
}

void write_result(const SteadyResultQM& from, SteadyResultQM* to) {
  copy_fields(&from, to, offsetof(SteadyResultQM, state), to->size);
}

}  // namespace steady
}  // namespace qm
