// The --sweep grammar, the grid's settings and what each one stands for.
#include "sweep/sweep_grid.h"

#include <cstdint>
#include <cstdio>

#include "input/number_text.h"
#include "replay/exact_fields.h"
#include "replay/steady_fields.h"

namespace qm_tools {
namespace {

// Turns the text of a sweep into a grid of settings, and a setting's number back into detector
// flags or readable text. The names a sweep may use come from the two detectors' field tables,
// gathered once into lists that parse_axis searches. parse_sweep builds one axis for each item and
// bounds their product. After that a setting is just a number k: setting_values splits it into one
// value for each axis, and apply_setting, setting_flags and setting_text all go through it, so
// they agree on what k means.
struct NameInfo {
  SweepName name;
  const char* text;
  int64_t lo, hi;  // the values its flag takes
  const char* expects;
};

// An exact name's number is its index in kExactFields, and a steady name's is kSteadyFirst plus
// its index in steady_fields(). This keeps the two ranges from overlapping, so a name belongs to
// one table at most.
static_assert(int(SweepName::kSteadyFirst) == int(kExactFieldCount),
              "the steady detector's names follow the exact detector's");
static_assert(kExactFields[int(SweepName::kMinThr)].swept == &DetectorFlags::thresholds_min &&
                  kExactFields[int(SweepName::kMaxThr)].swept == &DetectorFlags::thresholds_max,
              "SweepName::kMinThr and kMaxThr are the explicit thresholds");

// The exact detector's swept settings, from its table.
std::vector<NameInfo> exact_names() {
  std::vector<NameInfo> names;
  for (size_t i = 0; i < kExactFieldCount; ++i) {
    const ExactField& f = kExactFields[i];
    // Fields that can't be swept are skipped but still counted by i, so SweepName(i) stays the
    // field's index in the table.
    if (f.swept) names.push_back({SweepName(i), exact_sweep_name(f), f.lo, f.hi, f.expects_swept});
  }
  return names;
}

// The steady detector's settings, from its table; any whole number within
// 32 bits here, the library's ranges later.
std::vector<NameInfo> steady_names() {
  std::vector<NameInfo> names;
  for (size_t i = 0; i < steady_fields().size(); ++i)
    names.push_back({SweepName(int(SweepName::kSteadyFirst) + int(i)),
                     steady_sweep_name(steady_fields()[i]), INT32_MIN, INT32_MAX,
                     "whole numbers within 32 bits"});
  return names;
}

const std::vector<NameInfo>& names_of(bool steady) {
  // Built on the first call and kept for the program's life, so references and pointers to the
  // entries stay valid.
  static const std::vector<NameInfo> exact = exact_names();
  static const std::vector<NameInfo> steady_list = steady_names();
  return steady ? steady_list : exact;
}

const NameInfo& info(SweepName name) {
  for (bool steady : {false, true})
    for (const NameInfo& n : names_of(steady))
      if (n.name == name) return n;
  // A name in neither list falls back to the first exact one, so the reference is always good. The
  // list can't be empty: the assertion above shows that kMinThr has a swept member.
  return names_of(false)[0];
}

std::string all_names(bool steady) {
  std::string s;
  for (const NameInfo& n : names_of(steady)) s += (s.empty() ? "" : ", ") + std::string(n.text);
  return s;
}

std::vector<std::string> split(const std::string& s, char sep) {
  // An empty s still gives one empty part, which is how parse_sweep notices an empty text, a
  // doubled comma or a trailing one.
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t at; (at = s.find(sep, start)) != std::string::npos; start = at + 1)
    parts.push_back(s.substr(start, at - start));
  parts.push_back(s.substr(start));
  return parts;
}

// Decimal digits with an optional sign, at most 18 of them.
bool parse_number(const std::string& s, int64_t* value) {
  // With 18 digits at most, a sum or difference of two parsed numbers stays below 2 * 10^18 and so
  // within 64 bits, which the count and the loop in parse_axis need.
  return parse_integer(s, INT64_MIN, INT64_MAX, value, {true, 18});
}

// One "NAME=FIRST:LAST:STEP" (or "NAME=VALUE") into an axis, and the count
// of its values; the values themselves only while there are not too many.
bool parse_axis(const std::string& item, bool steady, SweepAxis* axis, int64_t* count,
                std::string* error) {
  // Without a "=" the name is the whole item, so an unknown name is reported before a missing
  // range.
  const size_t eq = item.find('=');
  const std::string name = item.substr(0, eq);
  const NameInfo* found = nullptr;
  for (const NameInfo& n : names_of(steady))
    if (name == n.text) found = &n;
  if (!found)
    return *error = "unknown setting \"" + name + "\" (settings: " + all_names(steady) + ")", false;
  if (eq == std::string::npos || eq + 1 == item.size())
    return *error = name + " has no range: give " + name + "=FIRST:LAST:STEP", false;
  const std::vector<std::string> parts = split(item.substr(eq + 1), ':');
  int64_t first = 0, last = 0, step = 1;
  const bool numbers =
      (parts.size() == 1 || parts.size() == 3) && parse_number(parts[0], &first) &&
      (parts.size() == 1 || (parse_number(parts[1], &last) && parse_number(parts[2], &step)));
  if (!numbers)
    return *error = item + ": a range is FIRST:LAST:STEP (or one VALUE), in whole numbers", false;
  // One value is a range from itself to itself; with the step still 1 its count is 1.
  if (parts.size() == 1) last = first;
  if (step < 1) return *error = item + ": the step must be 1 or more", false;
  if (first > last) return *error = item + ": the range is empty (FIRST above LAST)", false;
  if (first < found->lo || last > found->hi)
    return *error = item + ": " + name + " takes " + found->expects, false;
  axis->name = found->name;
  axis->values.clear();
  *count = (last - first) / step + 1;
  // 10:50:15 counts 40 / 15 + 1 = 3 values: 10, 25 and 40. LAST is a bound and is taken only when
  // a step lands on it. An axis over the limit is left without values, but its count alone then
  // makes parse_sweep refuse the grid, every count being at least 1.
  if (*count <= int64_t(kMaxSweepSettings))
    for (int64_t v = first; v <= last; v += step) axis->values.push_back(int(v));
  return true;
}

}  // namespace

const char* sweep_name_text(SweepName name) { return info(name).text; }

size_t SweepGrid::size() const {
  // The product over no axes would be 1; a grid that sweeps nothing has 0 settings.
  if (axes.empty()) return 0;
  size_t n = 1;
  for (const SweepAxis& a : axes) n *= a.values.size();
  return n;
}

bool SweepGrid::sweeps(SweepName name) const {
  for (const SweepAxis& a : axes)
    if (a.name == name) return true;
  return false;
}

int exact_field_index(SweepName name) {
  const int i = int(name);
  // -1 for a steady name, whose number lies past the exact table.
  return i >= 0 && size_t(i) < kExactFieldCount ? i : -1;
}

int steady_field_index(SweepName name) {
  // Negative for an exact name, which the test below turns into -1.
  const int i = int(name) - int(SweepName::kSteadyFirst);
  return i >= 0 && size_t(i) < steady_fields().size() ? i : -1;
}

bool parse_sweep(const std::string& text, SweepGrid* grid, std::string* error) {
  return parse_sweep(text, false, grid, error);
}

bool parse_sweep(const std::string& text, bool steady, SweepGrid* grid, std::string* error) {
  SweepGrid g;
  double settings = 1;  // counted in floating point: the product may pass 64 bits
  for (const std::string& item : split(text, ',')) {
    if (item.empty()) return *error = "--sweep: an empty setting in \"" + text + "\"", false;
    SweepAxis axis;
    int64_t count = 0;
    if (!parse_axis(item, steady, &axis, &count, error))
      return *error = "--sweep: " + *error, false;
    // g holds just the axes before this one, so the second use of a name is the one refused.
    if (g.sweeps(axis.name))
      return *error = std::string("--sweep: ") + sweep_name_text(axis.name) + " is swept twice",
             false;
    settings *= double(count);
    g.axes.push_back(axis);
  }
  if (settings > double(kMaxSweepSettings)) {
    char count[64];
    std::snprintf(count, sizeof count, "%.0f", settings);
    *error = "--sweep: " + std::string(count) + " settings, more than the limit of " +
             std::to_string(kMaxSweepSettings);
    return false;
  }
  *grid = g;
  return true;
}

std::vector<int> setting_values(const SweepGrid& grid, size_t k) {
  std::vector<int> values(grid.axes.size());
  // Reads k as a number whose digits are the axes, the last axis changing fastest. With axes of 2
  // and 3 values, k = 4 takes index 4 % 3 = 1 on the second, then 4 / 3 = 1 goes on to the first
  // and takes index 1 there. Every axis needs a value, or this divides by zero; parse_sweep's
  // grids meet that.
  for (size_t i = grid.axes.size(); i-- > 0;) {
    const std::vector<int>& v = grid.axes[i].values;
    values[i] = v[k % v.size()];
    k /= v.size();
  }
  return values;
}

void apply_setting(const SweepGrid& grid, size_t k, DetectorFlags* flags) {
  DetectorFlags& o = *flags;
  const std::vector<int> values = setting_values(grid, k);
  for (size_t i = 0; i < grid.axes.size(); ++i) {
    const int v = values[i];
    const int e = exact_field_index(grid.axes[i].name);
    if (e >= 0 && kExactFields[e].swept) {
      // A field whose swept member is its own field turns on initialise; one swept through a
      // separate member turns on explicit_thresholds. The value is then stored through the member
      // pointer f.swept.
      const ExactField& f = kExactFields[e];
      (f.swept == f.field ? o.initialise : o.explicit_thresholds) = true;
      o.*f.swept = v;
    }
    const int s = steady_field_index(grid.axes[i].name);
    if (s >= 0) {
      set_steady_value(&o.steady_settings, steady_fields()[s], v);
      // A setting whose flag takes no value also drives the ocr switch: 0 turns it off, anything
      // else on.
      if (!steady_fields()[s].takes_value) o.ocr = v;
    }
  }
}

std::string setting_flags(const DetectorFlags& base, const SweepGrid& grid, size_t k) {
  const DetectorFlags o = setting_options(base, grid, k);
  std::string flags;
  // Both thresholds go into one flag, so sweeping either writes the pair, the other half taken
  // from o. The loop below then passes over both names.
  if (grid.sweeps(SweepName::kMinThr) || grid.sweeps(SweepName::kMaxThr))
    flags =
        "--thresholds " + std::to_string(o.thresholds_min) + "," + std::to_string(o.thresholds_max);
  const std::vector<int> values = setting_values(grid, k);
  for (size_t i = 0; i < grid.axes.size(); ++i) {
    const SweepName n = grid.axes[i].name;
    if (n == SweepName::kMinThr || n == SweepName::kMaxThr) continue;
    // The text-reading flag takes no value: there when on.
    if (steady_field_index(n) >= 0 && !steady_fields()[steady_field_index(n)].takes_value) {
      // Off is written as nothing at all, so the result can be an empty string when this is the
      // only axis.
      if (values[i]) flags += flags.empty() ? "--ocr" : " --ocr";
      continue;
    }
    flags += (flags.empty() ? "--" : " --") + std::string(sweep_name_text(n)) + " " +
             std::to_string(values[i]);
  }
  return flags;
}

std::string setting_text(const SweepGrid& grid, size_t k) {
  // Unlike setting_flags, this names every axis with its value, in the grid's order, a switch at 0
  // included.
  const std::vector<int> values = setting_values(grid, k);
  std::string text;
  for (size_t i = 0; i < grid.axes.size(); ++i)
    text += (i ? ", " : "") + std::string(sweep_name_text(grid.axes[i].name)) + " " +
            std::to_string(values[i]);
  return text;
}

}  // namespace qm_tools
