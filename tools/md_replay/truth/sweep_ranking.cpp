/*
 * Orders replay scores by a chain of comparisons, each reached only when the one before it is
 * equal, and collects the best in one pass.
 */
#include "truth/sweep_ranking.h"

#include <limits>

namespace qm_tools {
namespace {

double median_or_none(const TruthScore& s) {
  // Infinity puts a score without a delay below every finite median, while two such scores still
  // tie.
  return s.has_delay ? s.median_delay_ms : std::numeric_limits<double>::infinity();
}

}  // namespace

bool ranks_above(const TruthScore& a, const TruthScore& b) {
  if (a.caught != b.caught) return a.caught > b.caught;
  if (a.false_sends != b.false_sends) return a.false_sends < b.false_sends;
  if (a.duplicates != b.duplicates) return a.duplicates < b.duplicates;
  return median_or_none(a) < median_or_none(b);
}

bool same_rank(const TruthScore& a, const TruthScore& b) {
  return !ranks_above(a, b) && !ranks_above(b, a);
}

std::vector<size_t> best_settings(const std::vector<TruthScore>& scores) {
  std::vector<size_t> best;
  for (size_t k = 0; k < scores.size(); ++k) {
    // The kept settings all tie, so best[0] stands for them all.
    if (!best.empty() && ranks_above(scores[best[0]], scores[k])) continue;
    if (!best.empty() && !same_rank(scores[best[0]], scores[k])) best.clear();
    best.push_back(k);
  }
  return best;
}

}  // namespace qm_tools
