// Which settings of a sweep work best, by one rule: most pages caught, then
// fewest false sends, then fewest duplicates, then the smallest median delay
// (a setting that caught nothing has none, and ranks below any delay).
// Settings equal on all four tie.
#ifndef QM_TOOLS_TRUTH_SWEEP_RANKING_H_
#define QM_TOOLS_TRUTH_SWEEP_RANKING_H_

#include <cstddef>
#include <vector>

#include "truth/truth.h"

namespace qm_tools {

// a ranks strictly above b.
bool ranks_above(const TruthScore& a, const TruthScore& b);

// a and b tie: neither ranks above the other.
bool same_rank(const TruthScore& a, const TruthScore& b);

// The settings (indices into scores) that rank best, ties in setting order.
std::vector<size_t> best_settings(const std::vector<TruthScore>& scores);

}  // namespace qm_tools

#endif  // QM_TOOLS_TRUTH_SWEEP_RANKING_H_
