/*
 * Builds the comparison page as one string, from the advice on which detector to pick, through the
 * scores table and the settings, to a section for each clip. The helpers either return a piece of
 * markup or append to the string they are handed, so the order of the calls is the order on the
 * page, and nothing is kept between calls. A clip's id is the root of its anchors: the scores
 * table links to the section named after it, and the columns, timelines and sent frames add the
 * detector's name to it. Titles, captions and verdicts are escaped at the point where they are put
 * into the markup.
 */
#include "report/side_by_side.h"

#include <cstdio>

#include "report/html_index.h"
#include "report/xml_text.h"

namespace qm_tools {
namespace {

const char kStyle[] =
    "body{font-family:sans-serif;margin:1.5em;color:#222}"
    "h1{font-size:1.3em}h2{font-size:1.1em;margin-top:1.8em}h3{font-size:1em;margin:.2em 0}"
    "h4{font-size:.9em;margin:.9em 0 .2em}"
    ".pick,.how{max-width:62em;line-height:1.4}"
    "table{border-collapse:collapse;font-size:.9em}"
    "td,th{border:1px solid #ccc;padding:.2em .5em;text-align:right}"
    "td.name,th.name{text-align:left}"
    ".axis img.timeline{display:block;max-width:100%;height:auto;border:1px solid #ddd;"
    "margin-bottom:4px}"
    ".sides{display:flex;flex-wrap:wrap;gap:1.5em;align-items:flex-start;margin-top:.8em}"
    ".side{flex:1 1 400px;max-width:560px;border-top:3px solid #888;padding-top:.4em}"
    ".side.steady{border-top-color:#1b7a2c}"
    ".side p,.side ul{font-size:.85em}.side ul{padding-left:1.2em;margin:.3em 0}"
    ".sends{display:flex;flex-wrap:wrap;gap:.6em}"
    ".sends figure{margin:0;border:1px solid #ccc;padding:.4em;background:#fafafa;"
    "max-width:min-content}"
    ".sends img{display:block;max-width:160px;height:auto}"
    "figcaption{font-size:.8em;margin-top:.3em;min-width:120px}";

// Which to pick, in the words of the steady detector's chapter.
const char kPick[] =
    "<p><strong>For real phone footage, pick the steady detector</strong> (steady_detect_c.h). "
    "The exact detector (motion_detect_c.h) is exact: its every byte and decision are fixed, "
    "and apps and tests rely on them; but on real phone footage it misses pages and sends "
    "others twice: an exposure step or a passing shadow ends the rest, flicker, shake and noise "
    "keep resting frames above its threshold, and a hand resting on the page is at rest. The "
    "steady detector is made for such footage, with one shipped setting for every phone and "
    "room: it fits the light out, follows the camera's noise, and holds a send back while the "
    "scene is not settled, too soon after the last send, the same page as the one sent last, or "
    "has a hand in view.</p>\n";

// Why the bundled clips' scores do not say the same.
const char kBundledMarks[] =
    "<p>The bundled clips are clean synthetic scenes, marked as the exact detector sees them: "
    "the page in view from the first frame, which the steady detector sends once it has lain "
    "still and the exact one never does, is marked late or not at all, and a page a hand rests "
    "on is marked. Their scores are no measure of real footage; docs/scores.md has both "
    "detectors over the realistic clip set.</p>\n";

// How to read a clip's section, before the first.
const char kHowToRead[] =
    "<p class=\"how\">Per clip, both timelines on one time axis: a send is a green line "
    "labelled with its frame (\u201csent #21\u201d), the marked pages are hatched, and the "
    "steady detector's \u201cheld\u201d band says why it held a settled scene back (not "
    "settled, too soon, the same page, a hand). Under them, side by side, each detector's "
    "scores and the frames it sent.</p>\n";

// %g drops trailing zeros, so 900 is written as "900", where std::to_string would give
// "900.000000".
std::string number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

// The text is escaped but cls is put in as it stands, so it must be a plain class name; null gives
// a cell without a class.
std::string cell(const std::string& text, const char* cls = nullptr) {
  return std::string("<td") + (cls ? std::string(" class=\"") + cls + "\"" : "") + ">" +
         xml_text(text) + "</td>";
}

// A detector's row of the scores table, after the clip's cell.
std::string score_cells(const DetectorSide& d) {
  // The table has eight columns: the clip, the detector, its sends and five for the scores. A side
  // without marked pages fills those five with one spanning cell, so its row is as wide as the
  // others.
  std::string h = cell(d.name, "name") + cell(std::to_string(d.sends.size()));
  if (!d.scored) return h + "<td colspan=\"5\" class=\"name\">no marked pages</td>";
  const TruthScore& s = d.score;
  // When there is no delay to take a median of, an en dash fills the cell, so it cannot be read as
  // a delay of 0 ms.
  return h + cell(std::to_string(s.caught) + " of " + std::to_string(s.pages.size())) +
         cell(std::to_string(s.missed)) + cell(std::to_string(s.duplicates)) +
         cell(std::to_string(s.false_sends)) +
         cell(s.has_delay ? delay_text(s.median_delay_ms) : "\u2013");
}

void scores_table(const ComparisonPage& p, std::string* h) {
  *h +=
      "<h2>Scores against the marked pages</h2>\n<table id=\"scores\">\n<tr><th "
      "class=\"name\">clip</th><th class=\"name\">detector</th><th>sends</th><th>caught</th>"
      "<th>missed</th><th>duplicates</th><th>false sends</th><th>median delay (ms)</th></tr>\n";
  // Each clip takes two rows. Its name cell spans both, which is why the steady row begins
  // directly with its score cells. The link target must stay the same as the id clip_section
  // writes.
  for (const ComparedClip& c : p.clips) {
    *h += "<tr><td rowspan=\"2\" class=\"name\"><a href=\"#clip-" + xml_text(c.id) + "\">" +
          xml_text(c.title) + "</a></td>" + score_cells(c.exact) + "</tr>\n<tr>" +
          score_cells(c.steady) + "</tr>\n";
  }
  *h += "</table>\n";
}

// A timeline, with where it puts time, so that a reader of the page (or a
// check of it) finds a frame's place on it without the picture.
std::string timeline_image(const ComparedClip& c, const DetectorSide& d) {
  // Width and height let a browser reserve the picture's place before it has loaded, and the data
  // attributes hand on the geometry of this same timeline.
  const TimelineGeometry& g = d.geometry;
  return "<img class=\"timeline\" id=\"" + xml_text(c.id + "-" + d.name) +
         "-timeline\" data-detector=\"" + d.name + "\" src=\"" + xml_text(d.timeline) +
         "\" width=\"" + number(g.width) + "\" height=\"" + number(g.height) + "\" data-left=\"" +
         number(g.left) + "\" data-plot-width=\"" + number(g.plot_width) + "\" data-t0=\"" +
         number(g.t0_ms) + "\" data-t1=\"" + number(g.t1_ms) + "\" alt=\"" +
         xml_text(d.heading + "'s timeline of the " + c.title) + "\"/>\n";
}

// "#21 at 2.1 s", then what it was.
std::string send_caption(const ComparedSend& s) {
  // Milliseconds become seconds with two decimals, so frame 21 at 2100 ms reads "#21 at 2.10 s".
  // The colon is added only when there is a verdict to follow it.
  char at[64];
  std::snprintf(at, sizeof at, "#%lld at %.2f s", static_cast<long long>(s.send.index),
                double(s.send.time_ms) / 1000);
  return std::string(at) + (s.verdict.empty() ? "" : ": " + s.verdict);
}

void sends_strip(const ComparedClip& c, const DetectorSide& d, std::string* h) {
  *h += "<h4>Sent frames</h4>\n";
  // An empty strip would look like pictures that failed to load, so a side without sends says so
  // in words.
  if (d.sends.empty()) {
    *h += "<p class=\"none\">It sent nothing.</p>\n";
    return;
  }
  *h += "<div class=\"sends\">\n";
  for (const ComparedSend& s : d.sends) {
    // The id joins clip, detector and frame, as in "sample-steady-send-21", so a frame that both
    // detectors sent still gets two different ids.
    const std::string n = std::to_string(s.send.index);
    *h += "<figure class=\"send\" id=\"" + xml_text(c.id + "-" + d.name) + "-send-" + n +
          "\" data-frame=\"" + n + "\" data-time=\"" + std::to_string(s.send.time_ms) + "\">";
    // A send without a picture keeps its figure and caption, so the strip has as many figures as
    // the scores table counts sends.
    if (!s.send.png.empty())
      *h += "<a href=\"" + xml_text(s.send.png) + "\"><img src=\"" + xml_text(s.send.png) +
            "\" width=\"" + std::to_string(s.send.shape.width) + "\" height=\"" +
            std::to_string(s.send.shape.height) + "\" alt=\"frame " + n + " as sent\"/></a>";
    *h += "<figcaption>" + xml_text(send_caption(s)) + "</figcaption></figure>\n";
  }
  *h += "</div>\n";
}

// Starts at index from, so a caller that shows the first line elsewhere passes 1. A start at or
// past the end gives a list with no items.
void list(const char* cls, const std::vector<std::string>& lines, size_t from, std::string* h) {
  *h += std::string("<ul class=\"") + cls + "\">\n";
  for (size_t i = from; i < lines.size(); ++i) {
    // Leading spaces are cut off. An empty or all-space line has no first other character, and
    // passing npos to substr would throw, so such a line is taken from 0.
    const size_t start = lines[i].find_first_not_of(' ');
    *h += "<li>" + xml_text(lines[i].substr(start == std::string::npos ? 0 : start)) + "</li>\n";
  }
  *h += "</ul>\n";
}

// A detector's column: what it did, its scores, its sends, and (the steady
// detector) what it held back.
void side_column(const ComparedClip& c, const DetectorSide& d, std::string* h) {
  *h += "<div class=\"side " + d.name + "\" id=\"" + xml_text(c.id + "-" + d.name) + "\">\n<h3>" +
        xml_text(d.heading) + "</h3>\n<p class=\"summary\">" + xml_text(d.summary) + "</p>\n";
  // The first line is the score and becomes a paragraph; the others go into the list, from index
  // 1. The test for empty has to come before truth[0] is read.
  if (!d.truth.empty()) {
    *h += "<p class=\"score\">" + xml_text(d.truth[0]) + "</p>\n";
    list("pages", d.truth, 1, h);
  }
  sends_strip(c, d, h);
  // The column's div is opened once at the top but closed on three ways out: here, when nothing
  // was held, and at the end. A new return must close it as well.
  if (d.name != "steady") {
    *h += "</div>\n";
    return;
  }
  *h += "<h4>Held back</h4>\n";
  if (d.held.empty()) {
    *h += "<p class=\"none\">No settled scene was held back.</p>\n</div>\n";
    return;
  }
  *h += "<ul class=\"held\">\n";
  // The attributes carry the raw reason code, the frame range and the start time, while the item's
  // text is the sentence for the reader.
  for (const ShownStretch& s : d.held)
    *h += "<li data-held=\"" + std::to_string(s.stretch.held) + "\" data-first=\"" +
          std::to_string(s.stretch.first) + "\" data-last=\"" + std::to_string(s.stretch.last) +
          "\" data-t0=\"" + std::to_string(s.stretch.t0_ms) + "\">" + xml_text(s.text) + "</li>\n";
  *h += "</ul>\n</div>\n";
}

// The two timelines are stacked in one block and the two columns share the row below, with the
// exact detector first in both. side_column closes its own div, so only the section and the two
// wrappers are closed here.
void clip_section(const ComparedClip& c, std::string* h) {
  *h += "<section class=\"clip\" id=\"clip-" + xml_text(c.id) + "\">\n<h2>" + xml_text(c.title) +
        "</h2>\n";
  list("input", c.described, 0, h);
  *h += "<div class=\"axis\">\n" + timeline_image(c, c.exact) + timeline_image(c, c.steady) +
        "</div>\n<div class=\"sides\">\n";
  side_column(c, c.exact, h);
  side_column(c, c.steady, h);
  *h += "</div>\n</section>\n";
}

}  // namespace

std::string side_by_side_html(const ComparisonPage& p) {
  // The page head has to be the first thing in the string, since every later call only appends.
  std::string h = page_head("md-replay: both detectors side by side", kStyle);
  // Two character arrays cannot be added, so kPick is made a std::string first. The remark on the
  // bundled clips joins the same block only when the page shows them.
  h += "<div class=\"pick\" id=\"pick\">\n" + std::string(kPick) +
       (p.bundled ? kBundledMarks : "") + "</div>\n";
  scores_table(p, &h);
  h += "<h2>How each detector ran</h2>\n";
  list("settings", p.settings, 0, &h);
  h += kHowToRead;
  for (const ComparedClip& c : p.clips) clip_section(c, &h);
  h += "</body>\n</html>\n";
  return h;
}

}  // namespace qm_tools
