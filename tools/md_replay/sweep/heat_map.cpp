/*
 * Folds the scores of a whole sweep onto one or two of its axes. build_heat_map turns each score's
 * index into its setting's values, finds the cell they fall in and keeps the best setting there;
 * scores must therefore be in the grid's order of settings.
 */
#include "sweep/heat_map.h"

#include "truth/sweep_ranking.h"

namespace qm_tools {
namespace {

size_t axis_of(const SweepGrid& grid, SweepName name) {
  for (size_t i = 0; i < grid.axes.size(); ++i)
    if (grid.axes[i].name == name) return i;
  return 0;
}

// Where value sits among an axis's values.
size_t position(const std::vector<int>& values, int value) {
  for (size_t i = 0; i < values.size(); ++i)
    if (values[i] == value) return i;
  return 0;
}

}  // namespace

// map needs at least one name, as at(0) throws on an empty one; names after the second are
// ignored.
HeatMap build_heat_map(const SweepGrid& grid, const std::vector<SweepName>& map,
                       const std::vector<TruthScore>& scores) {
  HeatMap m;
  const size_t xi = axis_of(grid, map.at(0));
  m.x = map[0];
  m.x_values = grid.axes[xi].values;
  size_t yi = 0;
  m.has_y = map.size() > 1;
  if (m.has_y) {
    yi = axis_of(grid, map[1]);
    m.y = map[1];
    m.y_values = grid.axes[yi].values;
  } else {
    // One placeholder value gives the map its single row.
    m.y_values = {0};
  }
  m.cells.assign(m.x_values.size() * m.y_values.size(), HeatCell());
  const std::vector<size_t> best = best_settings(scores);
  for (size_t k = 0; k < scores.size(); ++k) {
    const std::vector<int> v = setting_values(grid, k);
    const size_t col = position(m.x_values, v[xi]);
    const size_t row = m.has_y ? position(m.y_values, v[yi]) : 0;
    HeatCell& c = m.cells[row * m.x_values.size() + col];
    // An empty cell's setting is 0, which may not belong to it, so covers is tested before any
    // ranking.
    if (c.covers == 0 || ranks_above(scores[k], scores[c.setting])) c.setting = k;
    ++c.covers;
  }
  // Compared by rank and not by index, so cells that tie with the sweep's best are marked too.
  for (HeatCell& c : m.cells)
    for (size_t b : best) c.best = c.best || (c.covers && same_rank(scores[c.setting], scores[b]));
  return m;
}

}  // namespace qm_tools
