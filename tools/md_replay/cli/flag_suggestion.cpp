// The nearest known flags to a mistyped one, by the edits a typing hand
// makes: a key missed, doubled or hit for its neighbour, two keys swapped.
#include "cli/flag_suggestion.h"

#include <algorithm>
#include <vector>

#include "cli/flag_table.h"

namespace qm_tools {
namespace {

// How far a name may be from a flag's to be taken for a typo of it: one edit
// for the short names (--fps, --ocr, --map), where two would reach another
// flag, two for the longer ones.
size_t edits_allowed(const std::string& name) { return name.size() <= 4 ? 1 : 2; }

std::string without_dashes(const std::string& flag) {
  const size_t start = flag.find_first_not_of('-');
  return start == std::string::npos ? "" : flag.substr(start);
}

// The edits (a character inserted, removed, replaced, or two neighbours
// swapped) that turn a into b.
size_t typo_distance(const std::string& a, const std::string& b) {
  // Three rows of the edit table: two back (for a swap), the last, this one.
  std::vector<size_t> before(b.size() + 1), last(b.size() + 1), row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) last[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t replace = last[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
      row[j] = std::min({last[j] + 1, row[j - 1] + 1, replace});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        row[j] = std::min(row[j], before[j - 2] + 1);
    }
    std::swap(before, last);
    std::swap(last, row);
  }
  return last[b.size()];
}

}  // namespace

std::string flags_near(const std::string& unknown) {
  const std::string name = without_dashes(unknown);
  if (name.empty()) return "";
  size_t nearest = edits_allowed(name) + 1;
  std::vector<std::string> found;
  for (const Flag& f : flag_table()) {
    const std::string flag = f.name;
    if (!f.apply || flag.rfind("--", 0) != 0) continue;  // help lines, and -h
    const std::string known = without_dashes(flag);
    const size_t d = typo_distance(name, known);
    if (d > std::min(edits_allowed(name), edits_allowed(known)) || d > nearest) continue;
    if (d < nearest) found.clear();
    nearest = d;
    if (std::find(found.begin(), found.end(), flag) == found.end()) found.push_back(flag);
  }
  std::string text;
  for (const std::string& flag : found) text += (text.empty() ? "" : " or ") + flag;
  return text;
}

}  // namespace qm_tools
