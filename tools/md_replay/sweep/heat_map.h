// The sweep's heat map as numbers: one cell for each pair of values of two
// swept settings, standing for the settings that share them and showing the
// best of those by the ranking of truth/sweep_ranking.h.
#ifndef QM_TOOLS_SWEEP_HEAT_MAP_H_
#define QM_TOOLS_SWEEP_HEAT_MAP_H_

#include <cstddef>
#include <vector>

#include "sweep/sweep_grid.h"
#include "truth/truth.h"

namespace qm_tools {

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

#endif  // QM_TOOLS_SWEEP_HEAT_MAP_H_
