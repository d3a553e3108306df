/*
 * Turns the scores and frame records of a corpus run into a folder of linked files.
 * write_corpus_report writes the clips' timelines first, then the heat map and the CSV if the grid
 * has axes, and index.html last, stopping at the first write that fails. The helpers all read one
 * CorpusReportInput, in which in.shown is the index of the chosen setting in the totals, the
 * settings and each clip's scores and records. Tables and captions take their text from shared
 * helpers, so a clip reads the same wherever it appears.
 */
#include "report/corpus_report.h"

#include <cstdio>

#include "report/heat_map_svg.h"
#include "report/html_index.h"
#include "report/report_files.h"
#include "report/steady_timeline_svg.h"
#include "report/xml_text.h"
#include "sweep/heat_map.h"
#include "sweep/sweep_grid.h"
#include "truth/truth_report.h"

namespace qm_tools {
namespace {

// The class names are shared with the markup below: clips_table passes "total" to row, and
// index_html puts "timeline" on its images.
const char kStyle[] =
    "body{font-family:sans-serif;margin:1.5em;color:#222}"
    "h1{font-size:1.3em}h2{font-size:1.1em;margin-top:1.5em}"
    "figure{margin:0 0 1.2em 0}figcaption{font-size:.85em;margin-top:.3em;max-width:900px}"
    "img.timeline{max-width:100%;border:1px solid #ddd}"
    "pre{background:#f6f6f6;padding:.6em;overflow-x:auto}"
    "table{border-collapse:collapse;font-size:.9em}"
    "td,th{border:1px solid #ccc;padding:.2em .5em;text-align:right}"
    "td:first-child,th:first-child{text-align:left}tr.total td{font-weight:bold}";

// The path is relative to the report's folder, so it serves both as a link in index.html and,
// behind dir, as the file to write. Clip 0 gives "clips/clip-001.svg"; numbers above 999 just grow
// longer.
std::string timeline_file(size_t clip) {
  char name[64];
  std::snprintf(name, sizeof name, "clips/clip-%03zu.svg", clip + 1);
  return name;
}

std::string short_score(const TruthScore& s) {
  return "caught " + std::to_string(s.caught) + " of " + std::to_string(s.pages.size()) +
         ", false " + std::to_string(s.false_sends) + ", duplicates " +
         std::to_string(s.duplicates);
}

// "setting 3: cells 48", or "the one setting" without a sweep.
std::string setting_name(const SweepGrid& grid, size_t k) {
  // Without axes there is only one setting, so a number would say nothing. Otherwise k counts from
  // 0 and the text from 1: k = 2 is "setting 3".
  if (grid.axes.empty()) return "the one setting";
  return "setting " + std::to_string(k + 1) + ": " + setting_text(grid, k);
}

// Cell texts and the link are escaped here, so callers pass them raw; tag and cls go in unchanged
// and must be plain names. Only the first cell carries the link, and an empty link leaves it as
// text.
std::string row(const std::vector<std::string>& cells, const char* tag, const std::string& link,
                const char* cls = nullptr) {
  std::string h = cls ? std::string("<tr class=\"") + cls + "\">" : "<tr>";
  for (size_t i = 0; i < cells.size(); ++i) {
    const std::string cell = xml_text(cells[i]);
    h += std::string("<") + tag + ">" +
         (i == 0 && !link.empty() ? "<a href=\"" + xml_text(link) + "\">" + cell + "</a>" : cell) +
         "</" + tag + ">";
  }
  return h + "</tr>\n";
}

// These seven headings must keep the order in which score_cells lists its values, since both
// tables join the two by position alone.
const std::vector<std::string> kScoreColumns = {
    "sends",           "caught", "missed", "duplicates", "false sends", "median delay (ms)",
    "worst delay (ms)"};

// The total row takes its scores from in.totals and adds up only the frames itself. Its empty
// second cell stands under "condition" and keeps the later columns aligned.
void clips_table(const CorpusReportInput& in, std::string* h) {
  std::vector<std::string> head = {"clip", "condition", "frames"};
  head.insert(head.end(), kScoreColumns.begin(), kScoreColumns.end());
  *h += "<table id=\"clips\">\n" + row(head, "th", "");
  size_t frames = 0;
  for (size_t i = 0; i < in.clips.size(); ++i) {
    *h += row(clip_cells(in.clips[i], in.shown), "td", timeline_file(i));
    frames += in.clips[i].frames;
  }
  std::vector<std::string> total = {"total", "", std::to_string(frames)};
  for (const std::string& cell : score_cells(in.totals[in.shown])) total.push_back(cell);
  *h += row(total, "td", "", "total") + "</table>\n";
}

void conditions_table(const CorpusReportInput& in, std::string* h) {
  std::vector<std::string> head = {"condition", "clips", "frames"};
  head.insert(head.end(), kScoreColumns.begin(), kScoreColumns.end());
  *h += "<table id=\"conditions\">\n" + row(head, "th", "");
  // The groups hold indices into the corpus that are used here on in.clips, so the runs must be in
  // the corpus's clip order with none left out.
  for (const ConditionGroup& g : group_by_condition(in.corpus)) {
    std::vector<const TruthScore*> scores;
    size_t frames = 0;
    for (size_t i : g.clips) {
      scores.push_back(&in.clips[i].scores[in.shown]);
      frames += in.clips[i].frames;
    }
    std::vector<std::string> cells = {g.condition, std::to_string(g.clips.size()),
                                      std::to_string(frames)};
    // Each condition is scored afresh from its clips' scores by sum_scores, rather than by adding
    // up table cells, where delays are already text.
    for (const std::string& cell : score_cells(sum_scores(scores))) cells.push_back(cell);
    *h += row(cells, "td", "");
  }
  *h += "</table>\n";
}

std::string clip_title(const CorpusReportInput& in, size_t i) {
  const ClipRun& clip = in.clips[i];
  return clip.clip->name + " under " + setting_name(in.grid, in.shown) + " \u2014 " +
         short_score(clip.scores[in.shown]);
}

// Files written before a failure stay in the folder; the code of the failed write is returned.
int write_timelines(const std::string& dir, const CorpusReportInput& in) {
  for (size_t i = 0; i < in.clips.size(); ++i) {
    const ClipRun& clip = in.clips[i];
    // The frame records of the shown setting must have been kept for every clip: at() throws if
    // they are missing. Records, settings and scores all use the same index, so the timeline and
    // its title describe one replay.
    const std::string svg =
        replay_timeline_svg(clip.records.at(in.shown), in.settings.at(in.shown), clip_title(in, i),
                            marked_spans(clip.truth, clip.times, clip.scores[in.shown]));
    if (int rc = write_text_or_fail(dir + "/" + timeline_file(i), svg)) return rc;
  }
  return 0;
}

HeatMapPage map_page(const CorpusReportInput& in) {
  HeatMapPage p;
  size_t pages = 0;
  for (const ClipRun& clip : in.clips) pages += clip.truth.pages.size();
  p.title = std::to_string(in.totals.size()) + " settings over " + std::to_string(in.clips.size()) +
            " clips, " + std::to_string(pages) + " marked pages: totals";
  // Gathers the swept axes that the map does not show. With three axes and two of them mapped, the
  // third is named in the subtitle, because each cell then stands for the best over its values.
  std::string others;
  for (const SweepAxis& a : in.grid.axes) {
    bool mapped = false;
    for (SweepName m : in.map) mapped = mapped || m == a.name;
    if (!mapped) others += (others.empty() ? "" : ", ") + std::string(sweep_name_text(a.name));
  }
  p.subtitle = others.empty() ? "each cell: one setting, summed over the clips"
                              : "each cell: the best of its settings over " + others +
                                    ", summed over the clips";
  return p;
}

// map is finished SVG markup and goes in unescaped, unlike the texts around it; an empty one drops
// the section. The body and html tags closed at the end belong to page_opening.
std::string index_html(const CorpusReportInput& in, const std::string& map) {
  std::string h = page_opening("md-replay corpus: " + in.file, kStyle, in.described);
  if (!in.best.empty()) {
    h += "<h2>Best settings for the set</h2>\n<pre>";
    for (const std::string& line : in.best) h += xml_text(line) + "\n";
    h += "</pre>\n<p>All settings in <a href=\"results.csv\">results.csv</a>.</p>\n";
  }
  if (!map.empty()) h += "<h2>Heat map over the set</h2>\n<figure>" + map + "</figure>\n";
  h += "<h2>Clip by clip, under " + xml_text(setting_name(in.grid, in.shown)) + "</h2>\n";
  clips_table(in, &h);
  h += "<h2>By condition</h2>\n";
  conditions_table(in, &h);
  h += "<h2>Timelines</h2>\n";
  // The anchors are unpadded, "clip-1", while the file names have three digits, "clip-001.svg".
  for (size_t i = 0; i < in.clips.size(); ++i)
    h += "<figure id=\"clip-" + std::to_string(i + 1) + "\"><img class=\"timeline\" src=\"" +
         xml_text(timeline_file(i)) + "\" alt=\"timeline of " + xml_text(in.clips[i].clip->name) +
         "\"/><figcaption>" + xml_text(clip_title(in, i)) + "</figcaption></figure>\n";
  return h + "</body>\n</html>\n";
}

}  // namespace

std::vector<std::string> score_cells(const TruthScore& s) {
  std::vector<std::string> cells;
  for (int n : {s.sends, s.caught, s.missed, s.duplicates, s.false_sends})
    cells.push_back(std::to_string(n));
  // Without a delay the two cells stay empty but are still added, so the row keeps its seven
  // values.
  cells.push_back(s.has_delay ? delay_text(s.median_delay_ms) : "");
  cells.push_back(s.has_delay ? std::to_string(s.worst_delay_ms) : "");
  return cells;
}

std::vector<std::string> clip_cells(const ClipRun& clip, size_t k) {
  std::vector<std::string> cells = {clip.clip->name, clip.clip->condition,
                                    std::to_string(clip.frames)};
  for (const std::string& cell : score_cells(clip.scores[k])) cells.push_back(cell);
  return cells;
}

int write_corpus_report(const std::string& dir, const CorpusReportInput& in,
                        const std::string& results_csv) {
  if (int rc = write_timelines(dir, in)) return rc;
  std::string inline_map;
  // A run with one setting has nothing to map or compare, so it gets neither heatmap.svg nor
  // results.csv, and inline_map stays empty.
  if (!in.grid.axes.empty()) {
    const HeatMap map = build_heat_map(in.grid, in.map, in.totals);
    HeatMapPage page = map_page(in);
    const std::string svg = heat_map_svg(map, in.grid, in.totals, page);
    if (int rc = write_text_or_fail(dir + "/heatmap.svg", svg)) return rc;
    if (int rc = write_text_or_fail(dir + "/results.csv", results_csv)) return rc;
    // The map is drawn twice from the same data: once as a file of its own and once to sit inside
    // index.html, where an XML declaration is not allowed.
    page.embedded = true;
    inline_map = heat_map_svg(map, in.grid, in.totals, page);
  }
  if (int rc = write_text_or_fail(dir + "/index.html", index_html(in, inline_map))) return rc;
  std::printf("report: %s/index.html\n", dir.c_str());
  return 0;
}

}  // namespace qm_tools
