#include "report/html_index.h"

#include <string>

#include "motion_detect_c.h"
#include "report/xml_text.h"

namespace qm_tools {
namespace {

const char kStyle[] =
    "body{font-family:sans-serif;margin:1.5em;color:#222}"
    "h1{font-size:1.3em}h2{font-size:1.1em;margin-top:1.5em}"
    ".sends,.stages{display:flex;flex-wrap:wrap;gap:1em}.sends img{display:block}"
    "figure{margin:0;border:1px solid #ccc;padding:.5em;background:#fafafa}"
    "figcaption{font-size:.85em;margin-top:.3em}"
    ".stages img{width:132px;image-rendering:pixelated;display:block;margin-bottom:2px}"
    "img.timeline{max-width:100%;border:1px solid #ddd}";

void sends_section(const ReportPage& p, std::string* h) {
  *h += "<h2>Sent frames</h2>\n";
  if (p.sends.empty()) {
    *h += "<p>The detector sent nothing.</p>\n";
    return;
  }
  *h += "<div class=\"sends\">\n";
  for (const SendRecord& s : p.sends) {
    *h += "<figure id=\"send-" + std::to_string(s.index) + "\">";
    if (!s.png.empty()) *h += "<img src=\"" + xml_text(s.png) + "\" alt=\"sent frame\"/>";
    *h += "<figcaption>frame " + std::to_string(s.index) + " at " + std::to_string(s.time_ms) +
          " ms: " + xml_text(s.what) + "</figcaption></figure>\n";
  }
  *h += "</div>\n";
}

void stages_section(const ReportPage& p, std::string* h) {
  if (p.stages.empty()) return;
  *h +=
      "<h2>What the detector saw</h2>\n<p>Each accepted frame: the cropped working image, "
      "then the pixels that changed by more than " +
      std::to_string(QM_CHANGE_THRESHOLD) +
      " since the previous one.</p>\n"
      "<div class=\"stages\">\n";
  for (const StagePictures& s : p.stages) {
    const FrameRecord& f = s.frame;
    *h += "<figure><img src=\"" + xml_text(s.working) + "\" alt=\"working image\"/><img src=\"" +
          xml_text(s.mask) + "\" alt=\"change mask\"/><figcaption>#" + std::to_string(f.index) +
          " " + std::to_string(f.time_ms) + " ms<br/>" + std::to_string(f.changes) +
          " changed, state " + std::to_string(f.state) + (f.sent ? ", sent" : "") +
          "</figcaption></figure>\n";
  }
  *h += "</div>\n";
}

// The timeline with its marking layer over it, a strip under it where the
// frames near the pointer show, the save controls and what they would save,
// then the data and the script. The script sits in a CDATA section so that
// the page stays well-formed XML.
void marking_section(const ReportPage& p, std::string* h) {
  const MarkingData& m = p.marking;
  *h +=
      "<div class=\"marking\" id=\"marking\">\n<p class=\"mark-help\">Mark the pages on the "
      "timeline: drag across a stretch to mark a page, drag a page's edge to move it, click a "
      "page to remove it. Under the timeline: the frame at the pointer, the working images of "
      "the accepted frames nearest to it and the nearest sent frame.";
  if (!m.truth.empty())
    *h += " The " + std::to_string(m.pages.size()) + " pages of " + xml_text(m.truth) +
          " are loaded as marks to correct; the hatched spans are those pages as scored.";
  *h +=
      "</p>\n<div class=\"timeline-box\" id=\"timeline-box\">\n<div class=\"plot\"><img "
      "class=\"timeline\" src=\"" +
      xml_text(p.timeline) +
      "\" alt=\"timeline\"/><div class=\"marks\" id=\"marks\"></div></div>\n"
      "<div class=\"preview-strip\"><p class=\"hint\" id=\"preview-hint\">Point at the timeline "
      "to see its frames here.</p><div class=\"preview\" id=\"preview\"></div></div>\n</div>\n"
      "<div class=\"mark-bar\"><span id=\"mark-count\">no pages marked</span><span>save in "
      "<label><input type=\"radio\" name=\"unit\" value=\"frames\"/> frame numbers</label> "
      "<label><input type=\"radio\" name=\"unit\" value=\"ms\"/> milliseconds</label></span>"
      "<button type=\"button\" id=\"save-marks\">Save " +
      xml_text(m.file_name) + "</button></div>\n<pre id=\"truth-text\"></pre>\n</div>\n";
  std::vector<FramePicture> work, sends;
  for (const StagePictures& s : p.stages) work.emplace_back(s.frame.index, s.working);
  for (const SendRecord& s : p.sends)
    if (!s.png.empty()) sends.emplace_back(s.index, s.png);
  *h += "<script type=\"application/json\" id=\"mark-data\">" + marking_json(m, work, sends) +
        "</script>\n<script>//<![CDATA[\n" + kMarkPagesScript + "//]]></script>\n";
}

// The scores against the marked pages: the first line, then the others as
// a list.
void truth_section(const ReportPage& p, std::string* h) {
  if (p.truth.empty()) return;
  *h += "<h2>Marked pages</h2>\n<p>" + xml_text(p.truth[0]) + "</p>\n<ul>\n";
  for (size_t i = 1; i < p.truth.size(); ++i) {
    const size_t start = p.truth[i].find_first_not_of(' ');
    *h += "<li>" + xml_text(p.truth[i].substr(start == std::string::npos ? 0 : start)) + "</li>\n";
  }
  *h += "</ul>\n";
}

}  // namespace

std::string page_opening(const std::string& heading, const char* style,
                         const std::vector<std::string>& settings) {
  std::string h =
      "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\">\n<head>\n"
      "<meta charset=\"utf-8\"/>\n<title>" +
      xml_text(heading) + "</title>\n<style>" + style + "</style>\n</head>\n<body>\n";
  h += "<h1>" + xml_text(heading) + "</h1>\n<ul>\n";
  for (const std::string& s : settings) h += "<li>" + xml_text(s) + "</li>\n";
  return h + "</ul>\n";
}

std::string index_html(const ReportPage& p) {
  const bool marking = p.marking.geometry.has_axis;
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
