// The sweep's heat map: one cell for each pair of values of the two mapped
// settings, coloured by caught - false - duplicate of the setting it shows,
// labelled with those three counts (and how many settings it stands for when
// a third setting is swept), the best cells outlined, each cell a link to
// its setting's timeline.
#ifndef QM_TOOLS_REPORT_HEAT_MAP_SVG_H_
#define QM_TOOLS_REPORT_HEAT_MAP_SVG_H_

#include <string>
#include <vector>

#include "sweep/heat_map.h"
#include "sweep/sweep_grid.h"
#include "truth/truth.h"

namespace qm_tools {

struct HeatMapPage {
  std::string title;               // plain text
  std::string subtitle;            // plain text, or ""
  std::vector<std::string> links;  // by setting: its timeline, relative to the page, or ""
  bool embedded = false;           // inside index.html: no XML declaration
};

std::string heat_map_svg(const HeatMap& map, const SweepGrid& grid,
                         const std::vector<TruthScore>& scores, const HeatMapPage& page);

}  // namespace qm_tools

#endif  // QM_TOOLS_REPORT_HEAT_MAP_SVG_H_
