/*
 * Builds the report's index page as one string of XHTML. The helpers in the unnamed namespace
 * append a section each to the string they are handed, so the order of the calls in index_html is
 * the order on the page. A time axis in the marking data decides between a timeline drawn by the
 * embedded script and a plain picture of it. Titles, paths and messages go through xml_text on
 * their way into the markup, while the styles, the plot's axes and legend, the JSON and the script
 * go in as they are and have to be valid there already.
 */
#include "report/html_index.h"

#include <string>

#include "motion_detect_c.h"
#include "report/timeline_marks.h"
#include "report/xml_text.h"

namespace qm_tools {
namespace {

// min-content keeps a long caption from widening its figure: it wraps under the picture instead.
// The stage images are scaled to one width, and pixelated keeps their single pixels sharp rather
// than blurred.
const char kStyle[] =
    "body{font-family:sans-serif;margin:1.5em;color:#222}"
    "h1{font-size:1.3em}h2{font-size:1.1em;margin-top:1.5em}"
    ".sends,.stages{display:flex;flex-wrap:wrap;gap:1em}.sends img{display:block}"
    ".sends figure{max-width:min-content}"
    "figure{margin:0;border:1px solid #ccc;padding:.5em;background:#fafafa}"
    "figcaption{font-size:.85em;margin-top:.3em}"
    ".stages img{width:132px;height:auto;image-rendering:pixelated;display:block;"
    "margin-bottom:2px}"
    "img.timeline{max-width:100%;border:1px solid #ddd}";

// The sent frames' pictures load as they come near the view: a long
// recording sends hundreds.
void sends_section(const ReportPage& p, std::string* h) {
  *h += "<h2>Sent frames</h2>\n";
  // The heading is already written here, so an empty list gets a sentence under it; stages_section
  // leaves its heading out instead.
  if (p.sends.empty()) {
    *h += "<p>The detector sent nothing.</p>\n";
    return;
  }
  *h += "<div class=\"sends\">\n";
  // The id makes each sent frame a target for links within the page. It holds the plain index,
  // send-42, not the six digits of the file name.
  for (const SendRecord& s : p.sends) {
    *h += "<figure id=\"send-" + std::to_string(s.index) + "\">";
    // A record without a picture, such as one whose shape has no area in write_send_picture, keeps
    // its caption alone. The width and height let the browser reserve the room before a lazy
    // picture has loaded, so the page does not jump while scrolling.
    if (!s.png.empty())
      *h += "<img src=\"" + xml_text(s.png) + "\" width=\"" + std::to_string(s.shape.width) +
            "\" height=\"" + std::to_string(s.shape.height) +
            "\" loading=\"lazy\" alt=\"sent frame\"/>";
    *h += "<figcaption>frame " + std::to_string(s.index) + " at " + std::to_string(s.time_ms) +
          " ms: " + xml_text(s.what) + "</figcaption></figure>\n";
  }
  *h += "</div>\n";
}

// The working images and masks are not on the page: the script shows those
// of the accepted frames around the timeline's cursor, so that a recording
// of 18 000 frames opens as fast as one of 80.
void stages_section(const ReportPage& p, std::string* h) {
  // Without stage pictures the gallery element is absent too, not just empty.
  if (p.stages.empty()) return;
  *h +=
      "<h2>What the detector saw</h2>\n<p>The accepted frames around the timeline's cursor: "
      "each one's cropped working image, then the pixels that changed by more than " +
      std::to_string(QM_CHANGE_THRESHOLD) +
      " since the previous one. Point at the timeline, or step with \u2190 and \u2192, to see "
      "others; every frame's are in stages/.</p>\n<p class=\"stages-head\" id=\"stages-head\">"
      "</p>\n<div class=\"stages\" id=\"stage-gallery\"></div>\n";
}

// The keys the timeline takes, shown under it.
const char kTimelineKeys[] =
    "<p class=\"mark-keys\" id=\"mark-keys\"><kbd>wheel</kbd> zoom at the pointer \u00b7 "
    "<kbd>shift</kbd>+<kbd>wheel</kbd> or drag the bar under the plot: move along \u00b7 "
    "<kbd>+</kbd> <kbd>\u2212</kbd> zoom \u00b7 <kbd>0</kbd> the whole recording \u00b7 "
    "<kbd>\u2190</kbd> <kbd>\u2192</kbd> the cursor a frame back or on (<kbd>shift</kbd>: "
    "ten) \u00b7 <kbd>[</kbd> a page starts at the cursor's frame, <kbd>]</kbd> it ends "
    "there \u00b7 <kbd>delete</kbd> removes the page at the cursor \u00b7 <kbd>esc</kbd> "
    "drops a page begun</p>\n";

// The timeline drawn by the script: the parts that stay put at any zoom
// written here, the groups it draws into over time left empty, all clipped
// to the plot.
std::string inline_timeline(const TimelinePlot& plot) {
  const TimelineGeometry& g = plot.geometry;
  // The same two numbers give the size and the viewBox, so the plot's coordinates are the SVG's
  // own units.
  const std::string w = svg_number(g.width), ht = svg_number(g.height);
  // Names the clip path that plot_area_clip puts into this same SVG; the two ids have to agree.
  const std::string clipped = " clip-path=\"url(#plot-area)\"";
  std::string s =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" id=\"timeline\" class=\"timeline\" "
      "width=\"" +
      w + "\" height=\"" + ht + "\" viewBox=\"0 0 " + w + " " + ht +
      "\" font-family=\"sans-serif\">\n<rect width=\"100%\" height=\"100%\" "
      "fill=\"white\"/>\n<text x=\"" +
      svg_number(g.left) + "\" y=\"18\" font-size=\"14\">" + xml_text(plot.title) + "</text>\n" +
      plot_area_clip(g) + marked_pattern();
  // SVG paints in document order. Bands, scored spans and send lines come before the axes and so
  // lie under them; the series' lines and the send ticks come after and lie on top.
  s += "<g id=\"tl-bands\"" + clipped +
       "></g>\n<g id=\"tl-scored\" font-size=\"11\" "
       "fill=\"#5b2f86\"" +
       clipped +
       "></g>\n<g id=\"tl-send-lines\" stroke=\"#1b7a2c\" "
       "stroke-opacity=\"0.3\"" +
       clipped + "></g>\n";
  s += plot.axes;
  // The group for the time labels has no clip path, since clipping would cut away whatever stands
  // outside the plot. The axis title is centred on the plot, not on the picture: with left 60 and
  // plot_width 900 it is centred at 510.
  s += "<g id=\"tl-time\" font-size=\"11\" fill=\"#333\"></g>\n<text x=\"" +
       svg_number(g.left + g.plot_width / 2) + "\" y=\"" + svg_number(g.height - 8) +
       "\" font-size=\"11\" fill=\"#333\" text-anchor=\"middle\">time (s)</text>\n";
  s += "<g id=\"tl-lines\"" + clipped +
       "></g>\n<g id=\"tl-send-ticks\" font-size=\"11\" "
       "fill=\"#1b7a2c\"" +
       clipped + "></g>\n";
  s += plot.legend;
  // The marks come last, so they are painted over everything else and are the first to get the
  // pointer.
  s += "<g id=\"marks\" font-size=\"11\"" + clipped + "></g>\n</svg>";
  return s;
}

// The timeline with its marking on it, a bar under it for moving along the
// recording, the keys, a strip where the frames near the pointer show, the
// save controls and what they would save, then the data and the script. The
// script sits in a CDATA section so that the page stays well-formed XML.
void marking_section(const ReportPage& p, std::string* h) {
  const MarkingData& m = p.marking;
  *h +=
      "<div class=\"marking\" id=\"marking\">\n<p class=\"mark-help\">Mark the pages on the "
      "timeline: drag across a stretch to mark a page, drag a page's edge to move it, click a "
      "page to remove it; zoom in to place them to the frame. Under the timeline: the frame at "
      "the pointer, the working images of the accepted frames nearest to it and the nearest "
      "sent frame. The page in view from the first frame: the steady detector sends it once it "
      "has lain still, the exact detector never does; to mark it, start a drag left of the "
      "first frame, or press [ there.";
  // Needs both a path and pages: a truth file that gave no pages has nothing loaded to speak of.
  if (!m.truth.empty() && !m.pages.empty())
    *h += " The " + std::to_string(m.pages.size()) + " pages of " + xml_text(m.truth) +
          " are loaded as marks to correct; the hatched spans are those pages as scored.";
  *h += "</p>\n";
  // The lines of the truth file that were not taken are listed, so that saving the marks does not
  // drop them unnoticed.
  if (!m.refused.empty()) {
    *h += "<ul class=\"refused\" id=\"truth-refused\">\n";
    for (const std::string& line : m.refused)
      *h += "<li>" + xml_text(m.truth) + ": " + xml_text(line) + "; left out</li>\n";
    *h += "</ul>\n";
  }
  *h += "<div class=\"timeline-box\" id=\"timeline-box\" tabindex=\"0\">\n<div class=\"plot\">" +
        inline_timeline(m.plot) +
        "</div>\n<div class=\"overview\" id=\"overview\"></div>\n<div class=\"view-line\">"
        "<span id=\"view-text\"></span><span id=\"cursor-text\"></span></div>\n" +
        kTimelineKeys +
        "<div class=\"preview-strip\"><p class=\"hint\" id=\"preview-hint\">Point at the "
        "timeline to see its frames here.</p><div class=\"preview\" id=\"preview\"></div></div>\n"
        "</div>\n<div class=\"mark-bar\"><span id=\"mark-count\">no pages marked</span><span>"
        "save in <label><input type=\"radio\" name=\"unit\" value=\"frames\"/> frame "
        "numbers</label> <label><input type=\"radio\" name=\"unit\" value=\"ms\"/> "
        "milliseconds</label></span><button type=\"button\" id=\"save-marks\">Save " +
        xml_text(m.file_name) +
        "</button><span class=\"save-where\">into the browser's download "
        "folder</span><a href=\"" +
        xml_text(p.timeline) +
        "\">the whole timeline as a picture</a></div>\n<pre id=\"truth-text\"></pre>\n</div>\n";
  // The JSON element stands before the script and below the timeline's markup, because an inline
  // script runs as soon as it is parsed and can only find what precedes it. The script text goes
  // in raw: a "]]>" in it would end the CDATA section early, and a closing script tag would end
  // the element in an HTML parser.
  std::vector<int64_t> staged;
  std::vector<FramePicture> sends;
  for (const StagePictures& s : p.stages) staged.push_back(s.frame.index);
  // Sends without a picture are left out of the JSON, as there is no path to give for them.
  for (const SendRecord& s : p.sends)
    if (!s.png.empty()) sends.emplace_back(s.index, s.png);
  *h += "<script type=\"application/json\" id=\"mark-data\">" +
        marking_json(m, frame_runs(staged), sends) + "</script>\n<script>//<![CDATA[\n" +
        kMarkPagesScript + "//]]></script>\n";
}

// The scores against the marked pages: the first line, then the others as
// a list.
void truth_section(const ReportPage& p, std::string* h) {
  // Also guards the access to the first line below.
  if (p.truth.empty()) return;
  *h += "<h2>Marked pages</h2>\n<p>" + xml_text(p.truth[0]) + "</p>\n<ul>\n";
  for (size_t i = 1; i < p.truth.size(); ++i) {
    // Leading spaces are dropped: two spaces before the text give start 2. A line that is empty or
    // all spaces gives npos, which substr would answer with an exception, so it is taken from 0.
    const size_t start = p.truth[i].find_first_not_of(' ');
    *h += "<li>" + xml_text(p.truth[i].substr(start == std::string::npos ? 0 : start)) + "</li>\n";
  }
  *h += "</ul>\n";
}

}  // namespace

// The heading serves as both title and h1, escaped each time. The style is not escaped, so a '<'
// or '&' in it would break the page as XML. The body is left open for the caller to fill and
// close.
std::string page_head(const std::string& heading, const char* style) {
  return "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\">\n<head>\n"
         "<meta charset=\"utf-8\"/>\n<title>" +
         xml_text(heading) + "</title>\n<style>" + style + "</style>\n</head>\n<body>\n<h1>" +
         xml_text(heading) + "</h1>\n";
}

// Closes the settings list but leaves body and html open, as page_head does; the caller has to
// write the closing tags. Without settings the list is there but empty.
std::string page_opening(const std::string& heading, const char* style,
                         const std::vector<std::string>& settings) {
  std::string h = page_head(heading, style) + "<ul>\n";
  for (const std::string& s : settings) h += "<li>" + xml_text(s) + "</li>\n";
  return h + "</ul>\n";
}

std::string index_html(const ReportPage& p) {
  // Without an axis there is no time to place a mark at, so the marking's style, markup, data and
  // script are left out together.
  const bool marking = p.marking.geometry.has_axis;
  // Held in a named string because page_opening takes a pointer into it. The marking's rules
  // follow the page's own, so they win where both are equally specific.
  const std::string style =
      std::string(kStyle) + (marking ? "\n" + std::string(kMarkPagesStyle) : "");
  std::string h = page_opening("md-replay: " + p.title, style.c_str(), p.settings);
  h += "<p>" + xml_text(p.summary) + "</p>\n";
  if (marking)
    marking_section(p, &h);
  else
    h += "<p><img class=\"timeline\" src=\"" + xml_text(p.timeline) + "\" alt=\"timeline\"/></p>\n";
  truth_section(p, &h);
  sends_section(p, &h);
  stages_section(p, &h);
  h += "</body>\n</html>\n";
  return h;
}

}  // namespace qm_tools
