// The settings of a sweep: --sweep NAME=FIRST:LAST:STEP,... read into a grid
// of values, each setting one combination of them. Setting k (from 0) takes
// its values with the first name varying slowest, as nested loops in the
// order the names were given.
#ifndef QM_TOOLS_SWEEP_SWEEP_GRID_H_
#define QM_TOOLS_SWEEP_SWEEP_GRID_H_

#include <cstddef>
#include <string>
#include <vector>

#include "replay/detector_flags.h"

namespace qm_tools {

// What a swept name sets: field i of the exact detector's settings is
// SweepName(i) (kExactFields, replay/exact_fields.h: the explicit
// thresholds, as --thresholds MIN,MAX, or an initialisation flag of the same
// name); with --steady, kSteadyFirst + i is field i of steady_fields()
// (replay/steady_fields.h).
enum class SweepName {
  kMinThr,
  kMaxThr,
  kSteadyFirst = 7  // the count of kExactFields, as sweep_grid.cpp checks
};

// "min-thr", as --sweep spells it.
const char* sweep_name_text(SweepName name);

// The index into kExactFields of an exact detector's setting, or -1.
int exact_field_index(SweepName name);

// The index into steady_fields() of a steady detector's setting, or -1.
int steady_field_index(SweepName name);

struct SweepAxis {
  SweepName name;
  std::vector<int> values;  // FIRST, FIRST+STEP, ... up to LAST
};

struct SweepGrid {
  std::vector<SweepAxis> axes;  // in the order given
  size_t size() const;          // settings: the product of the value counts
  bool sweeps(SweepName name) const;
};

// Settings a sweep may hold at most.
constexpr size_t kMaxSweepSettings = 10000;

// Reads the --sweep text; false with a one-line *error for an unknown or
// repeated name, a malformed, empty or out-of-range range, a step below 1,
// or more than kMaxSweepSettings settings.
bool parse_sweep(const std::string& text, SweepGrid* grid, std::string* error);
// The same for the steady detector's settings (steady set) or the exact
// one's. The steady detector's ranges are checked by the library, setting
// by setting, once the whole grid is known.
bool parse_sweep(const std::string& text, bool steady, SweepGrid* grid, std::string* error);

// Setting k's value of each axis, in axis order.
std::vector<int> setting_values(const SweepGrid& grid, size_t k);

// Puts setting k's values in place in *flags, as the flags of the same names
// would: a threshold as the explicit ones, an initialisation value with the
// record initialised, a steady setting in the steady detector's settings.
void apply_setting(const SweepGrid& grid, size_t k, DetectorFlags* flags);

// The plain replay that setting k is: base (the detector's flags, or any
// record made on them, such as the whole command line) with the swept
// values in place.
template <typename Flags>
Flags setting_options(const Flags& base, const SweepGrid& grid, size_t k) {
  Flags setting = base;
  apply_setting(grid, k, &setting);
  return setting;
}

// The flags that give that plain replay when added to the sweep's own
// (without --sweep): "--thresholds 10,40 --send-wait 500".
std::string setting_flags(const DetectorFlags& base, const SweepGrid& grid, size_t k);

// "min-thr 10, send-wait 500"
std::string setting_text(const SweepGrid& grid, size_t k);

}  // namespace qm_tools

#endif  // QM_TOOLS_SWEEP_SWEEP_GRID_H_
