/*
 * Turns the scored settings of a sweep into a directory of files. A setting's index k is the
 * shared key: scores, runs and links are all indexed by it, and a non-empty link means that the
 * setting gets a timeline. The links are filled first, from the heat map's cells and the top of
 * the ranking, because the timelines, both forms of the heat map and the index page all read them.
 * Files are then written one after another, and the first failure ends the report with its code.
 */
#include "report/sweep_report.h"

#include <algorithm>
#include <cstdio>
#include <numeric>

#include "report/heat_map_svg.h"
#include "report/report_files.h"
#include "report/steady_timeline_svg.h"
#include "report/sweep_html.h"
#include "report/timeline_svg.h"
#include "sweep/heat_map.h"
#include "truth/sweep_ranking.h"
#include "truth/truth_report.h"

namespace qm_tools {
namespace {

constexpr size_t kRanked = 10;  // settings in the page's table

// The number in the name is one-based, like the one in titles and the table: k = 0 gives
// settings/setting-0001.svg. Four digits is a minimum width, so k = 9999 gives setting-10000
// rather than a cut number.
std::string timeline_file(size_t k) {
  char name[64];
  std::snprintf(name, sizeof name, "settings/setting-%04zu.svg", k + 1);
  return name;
}

// Setting indices from the best down; equal ranks in setting order.
std::vector<size_t> ranked(const std::vector<TruthScore>& scores) {
  std::vector<size_t> order(scores.size());
  std::iota(order.begin(), order.end(), size_t(0));
  // The indices start in ascending order and the sort is stable, which is what keeps equal scores
  // in setting order and the report the same from run to run.
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return ranks_above(scores[a], scores[b]); });
  return order;
}

std::string short_score(const TruthScore& s) {
  return "caught " + std::to_string(s.caught) + " of " + std::to_string(s.pages.size()) +
         ", false " + std::to_string(s.false_sends) + ", duplicates " +
         std::to_string(s.duplicates);
}

std::string setting_title(const SweepGrid& grid, const TruthScore& s, size_t k) {
  return "setting " + std::to_string(k + 1) + ": " + setting_text(grid, k) + " \u2014 " +
         short_score(s);
}

// The names swept besides the mapped ones, for the heat map's subtitle.
std::string others_swept(const SweepReportInput& in) {
  // Stays empty when the map shows every axis of the grid; map_page then words the subtitle for
  // one setting per cell.
  std::string others;
  for (const SweepAxis& a : in.grid.axes)
    if (std::find(in.map.begin(), in.map.end(), a.name) == in.map.end())
      others += (others.empty() ? "" : ", ") + std::string(sweep_name_text(a.name));
  return others;
}

HeatMapPage map_page(const SweepReportInput& in, const HeatMap& map,
                     const std::vector<std::string>& links) {
  HeatMapPage p;
  p.title = in.name + ": " + std::to_string(in.scores.size()) + " settings against " +
            std::to_string(in.truth.pages.size()) + " marked pages";
  const std::string others = others_swept(in);
  const size_t covers = map.cells.empty() ? 0 : size_t(map.cells[0].covers);
  p.subtitle = others.empty() ? "each cell: one setting"
                              : "each cell: the best of its " + std::to_string(covers) +
                                    " settings, over " + others;
  p.links = links;
  return p;
}

int write_timelines(const std::string& dir, const SweepReportInput& in,
                    const std::vector<std::string>& links) {
  for (size_t k = 0; k < links.size(); ++k) {
    // An empty link marks a setting that neither the heat map nor the ranking table shows, so no
    // timeline is drawn for it.
    if (links[k].empty()) continue;
    const SettingRun& run = in.runs[k];
    const std::string svg =
        replay_timeline_svg(run.frames, run.settings, setting_title(in.grid, in.scores[k], k),
                            marked_spans(in.truth, in.times, in.scores[k]));
    if (int rc = write_text_or_fail(dir + "/" + links[k], svg)) return rc;
  }
  return 0;
}

RankedRow ranked_row(const SweepGrid& grid, const TruthScore& s, size_t k,
                     const std::string& link) {
  RankedRow r;
  r.link = link;
  r.cells.push_back(std::to_string(k + 1));
  for (int v : setting_values(grid, k)) r.cells.push_back(std::to_string(v));
  // These cells, and the number, values and delays around them, must keep the order of the header
  // that index_page builds: nothing ties a cell to its column but its position.
  for (int n : {s.sends, s.caught, s.missed, s.duplicates, s.false_sends})
    r.cells.push_back(std::to_string(n));
  // Without a delay the two cells are left blank instead of dropped, so the row keeps its full
  // width.
  r.cells.push_back(s.has_delay ? delay_text(s.median_delay_ms) : "");
  r.cells.push_back(s.has_delay ? std::to_string(s.worst_delay_ms) : "");
  return r;
}

SweepPage index_page(const SweepReportInput& in, const HeatMap& map,
                     const std::vector<size_t>& order, const std::vector<std::string>& links) {
  SweepPage p;
  p.title = in.name;
  p.settings = in.described;
  p.best = in.best;
  HeatMapPage mp = map_page(in, map, links);
  mp.embedded = true;
  p.heat_map = heat_map_svg(map, in.grid, in.scores, mp);
  // at() throws on an empty list, so a sweep must have at least one best setting before it is
  // reported.
  const size_t top = in.best_settings.at(0);
  p.best_timeline = links[top];
  p.best_caption = "The best setting's timeline: " + setting_title(in.grid, in.scores[top], top);
  p.columns = {"setting"};
  for (const SweepAxis& a : in.grid.axes) p.columns.push_back(sweep_name_text(a.name));
  for (const char* c : {"sends", "caught", "missed", "duplicates", "false sends",
                        "median delay (ms)", "worst delay (ms)"})
    p.columns.push_back(c);
  for (size_t i = 0; i < order.size() && i < kRanked; ++i)
    p.ranked.push_back(ranked_row(in.grid, in.scores[order[i]], order[i], links[order[i]]));
  p.results = "results.csv";
  return p;
}

}  // namespace

int write_sweep_report(const std::string& dir, const SweepReportInput& in,
                       const std::string& results_csv) {
  const HeatMap map = build_heat_map(in.grid, in.map, in.scores);
  const std::vector<size_t> order = ranked(in.scores);
  // Timelines for the settings the page shows: the heat map's and the
  // best-ranked.
  std::vector<std::string> links(in.scores.size());
  // A setting may be picked both here and by the ranking below; both loops give it the same name,
  // so it is still written once.
  for (const HeatCell& c : map.cells)
    if (c.covers) links[c.setting] = timeline_file(c.setting);
  for (size_t i = 0; i < order.size() && i < kRanked; ++i)
    links[order[i]] = timeline_file(order[i]);
  if (int rc = write_timelines(dir, in, links)) return rc;
  const std::string svg = heat_map_svg(map, in.grid, in.scores, map_page(in, map, links));
  if (int rc = write_text_or_fail(dir + "/heatmap.svg", svg)) return rc;
  if (int rc = write_text_or_fail(dir + "/results.csv", results_csv)) return rc;
  const std::string html = sweep_index_html(index_page(in, map, order, links));
  if (int rc = write_text_or_fail(dir + "/index.html", html)) return rc;
  std::printf("report: %s/index.html\n", dir.c_str());
  return 0;
}

}  // namespace qm_tools
