// Which settings of a sweep work best, by one rule: most pages caught, then
// fewest false sends, then fewest duplicates, then the smallest median delay
// (a setting that caught nothing has none, and ranks below any delay).
// Settings equal on all four tie. The heat map's cells, each standing for
// the settings that share its two values, show the best of them.
#ifndef QM_TOOLS_TRUTH_SWEEP_RANKING_H_
#define QM_TOOLS_TRUTH_SWEEP_RANKING_H_

#include <cstddef>
#include <vector>

#include "sweep/sweep_grid.h"
#include "truth/truth.h"

namespace qm_tools {

// a ranks strictly above b.
bool ranks_above(const TruthScore& a, const TruthScore& b);

// The settings (indices into scores) that rank best, ties in setting order.
std::vector<size_t> best_settings(const std::vector<TruthScore>& scores);

struct HeatCell {
  size_t setting = 0;  // the best of the settings it stands for (the first, on a tie)
  int covers = 0;      // how many settings it stands for
  bool best = false;   // its setting is one of the best of the whole sweep
};

struct HeatMap {
  SweepName x{}, y{};  // the swept settings across and down
  bool has_y = false;  // a single row when only one setting is mapped
  std::vector<int> x_values, y_values;
  std::vector<HeatCell> cells;  // row by row: y_values.size() rows of x_values.size()
  const HeatCell& at(size_t col, size_t row) const { return cells[row * x_values.size() + col]; }
};

// The map over the one or two swept settings of map (the grid's names).
HeatMap build_heat_map(const SweepGrid& grid, const std::vector<SweepName>& map,
                       const std::vector<TruthScore>& scores);

}  // namespace qm_tools

#endif  // QM_TOOLS_TRUTH_SWEEP_RANKING_H_
