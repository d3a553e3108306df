// The data a report page marks pages with, written as JSON by hand.
#include "report/mark_pages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "report/steady_timeline_svg.h"
#include "report/xml_text.h"

namespace qm_tools {
namespace {

// A JSON string of valid UTF-8; markup characters as \u escapes.
std::string json_string(const std::string& raw) {
  // The text is made valid UTF-8 first, so the loop can work byte by byte and pass the bytes of
  // longer characters through unchanged.
  std::string out = "\"";
  for (char c : valid_utf8(raw)) {
    // Where char is signed, the bytes of a non-ASCII character are negative and would pass for
    // control characters in the test below.
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20 || c == '<' || c == '>' || c == '&') {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", u);
      out += buf;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Exactly the double the tool computed with: 17 significant digits.
std::string json_number(double v) {
  char buf[40];
  // 17 digits bring any finite double back unchanged. JSON has no infinity or NaN, so the value
  // must be finite; value_json handles NaN itself.
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

// A series value: whole numbers as they are, others to five digits, null
// for a frame not plotted.
std::string value_json(double v) {
  // Must come first: printf would write a NaN as "nan", which is not JSON.
  if (std::isnan(v)) return "null";
  char buf[40];
  // Whole numbers keep all their digits, where five would turn 123456 into 1.2346e+05. The limit
  // holds this form to 15 digits; larger ones take the short form. 12.0 gives 12 and 0.123456
  // gives 0.12346.
  if (v == std::floor(v) && std::fabs(v) < 1e15)
    std::snprintf(buf, sizeof buf, "%.0f", v);
  else
    std::snprintf(buf, sizeof buf, "%.5g", v);
  return buf;
}

// Joins what write returns for each item with commas; no items give "[]". write has to return a
// std::string, since the separator beside it is a plain char pointer.
template <typename Item, typename Write>
std::string list_json(const std::vector<Item>& items, Write write) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + write(items[i]);
  return out + "]";
}

// Gives members without the braces around them, for plot_json to splice into the object of a line.
std::string scale_json(const PlotScale& s) {
  return "\"top\":" + json_number(s.top) + ",\"height\":" + json_number(s.height) +
         ",\"lo\":" + json_number(s.lo) + ",\"hi\":" + json_number(s.hi) +
         ",\"sqrt\":" + (s.sqrt_scale ? "true" : "false");
}

// What the script draws over time: the runs, the lines, the sends, the
// pages as scored, and every frame's values.
std::string plot_json(const MarkingData& d) {
  // Bands and lines name their series, and the values stand once under "series" at the end, so a
  // series drawn in several places is carried only once.
  const TimelinePlot& p = d.plot;
  std::string out =
      "{\"bands\":" + list_json(p.bands, [](const PlotBands& b) {
        return "{\"id\":" + json_string(b.id) + ",\"series\":" + json_string(b.series) +
               ",\"top\":" + json_number(b.top) + ",\"height\":" + json_number(b.height) +
               ",\"fills\":" +
               list_json(b.fills,
                         [](const std::pair<int, std::string>& f) {
                           return "[" + std::to_string(f.first) + "," + json_string(f.second) + "]";
                         }) +
               "}";
      });
  out += ",\n\"lines\":" + list_json(p.lines, [](const PlotLine& l) {
           return "{\"id\":" + json_string(l.id) + ",\"series\":" + json_string(l.series) +
                  ",\"stroke\":" + json_string(l.stroke) + ",\"dash\":" + json_string(l.dash) +
                  ",\"width\":" + json_number(l.width) + "," + scale_json(l.scale) +
                  ",\"steps\":" + (l.steps ? "true" : "false") +
                  ",\"dots\":" + (l.dots ? "true" : "false") + "}";
         });
  out += ",\n\"sent\":" + list_json(p.sent, [](int64_t i) { return std::to_string(i); });
  // Spans are in milliseconds here, unlike the "pages" of marking_json, which are frame numbers.
  out += ",\n\"scored\":" + list_json(d.scored, [](const MarkedSpan& s) {
           return "[" + std::to_string(s.t0_ms) + "," + std::to_string(s.t1_ms) + "," +
                  json_string(s.label) + "]";
         });
  out += ",\"markedHeight\":" + json_number(p.marked_height) + ",\n\"series\":{";
  // The names become the keys of an object, so they have to differ: a JavaScript parser keeps only
  // the last of two equal keys.
  for (size_t k = 0; k < p.series.size(); ++k)
    out += (k ? ",\n" : "") + json_string(p.series[k].name) + ":" +
           list_json(p.series[k].values, value_json);
  return out + "}}";
}

// Pairs of index and path, such as [[42,"sends/frame-000042.png"]].
std::string pictures_json(const std::vector<FramePicture>& pictures) {
  std::string out = "[";
  for (size_t i = 0; i < pictures.size(); ++i)
    out += (i ? "," : "") + std::string("[") + std::to_string(pictures[i].first) + "," +
           json_string(pictures[i].second) + "]";
  return out + "]";
}

}  // namespace

std::vector<FrameRange> truth_frame_ranges(const Truth& truth, const std::vector<int64_t>& times) {
  std::vector<FrameRange> ranges;
  for (const TruthPage& p : truth.pages) {
    // Pages given in frames pass through as they are; only millisecond pages need the times.
    if (!p.ms) {
      ranges.push_back({p.first, p.last});
      continue;
    }
    // -1 stands for no frame found yet. With times 0, 40, 80 and 120, a page from 50 to 120 ms
    // becomes frames 2 to 3; both ends count.
    FrameRange r{-1, -1};
    for (size_t i = 0; i < times.size(); ++i) {
      if (times[i] < p.first || times[i] > p.last) continue;
      if (r.first < 0) r.first = int64_t(i);
      r.last = int64_t(i);
    }
    // A page between two frames' times covers no frame and is dropped, so the result can be
    // shorter than truth.pages.
    if (r.first >= 0) ranges.push_back(r);
  }
  // Frame and millisecond pages can be mixed, so their order is known only once all are frame
  // numbers.
  std::sort(ranges.begin(), ranges.end(),
            [](const FrameRange& a, const FrameRange& b) { return a.first < b.first; });
  return ranges;
}

std::string truth_file_name(const InputChoice& o) {
  if (o.input.empty()) return o.clip + ".truth";
  if (o.input == "-") return "input.truth";
  // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole name.
  std::string name = o.input.substr(o.input.find_last_of('/') + 1);
  const size_t dot = name.find_last_of('.');
  // Only the last extension goes: "clip.tar.gz" gives "clip.tar.truth". A dot at the very start is
  // part of the name, so ".y4m" gives ".y4m.truth".
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  // The name is empty when the input ends in a slash.
  return (name.empty() ? "input" : name) + ".truth";
}

// Leaves scored and refused empty; they are the caller's to fill. The geometry and the plot come
// from the same frames and settings, so that marks and drawing agree on where a time lies.
MarkingData marking_data(const InputChoice& choice, const std::string& input_name,
                         const std::vector<FrameRecord>& frames, const ReplaySettings& settings,
                         const Truth* truth, const std::string& truth_path) {
  MarkingData d;
  for (const FrameRecord& r : frames) d.frame_times.push_back(r.time_ms);
  d.geometry = replay_timeline_geometry(frames, settings);
  d.plot = replay_timeline_plot(frames, settings, input_name, truth && !truth->pages.empty());
  d.input = input_name;
  d.file_name = truth_file_name(choice);
  if (truth) d.truth = truth_path;
  // The check for pages matters to all_of too, which is true for an empty list and would set ms. A
  // single page given in frames makes the marks start out in frames.
  if (truth && !truth->pages.empty()) {
    d.pages = truth_frame_ranges(*truth, d.frame_times);
    d.ms = std::all_of(truth->pages.begin(), truth->pages.end(),
                       [](const TruthPage& p) { return p.ms; });
  }
  return d;
}

std::vector<FrameRun> frame_runs(const std::vector<int64_t>& frames) {
  std::vector<FrameRun> runs;
  for (int64_t f : frames) {
    // Only a frame directly after the last one extends a run: 3, 4, 5, 9 gives 3-5 and 9-9. A
    // repeated or earlier number starts a run of its own, so ascending input gives the fewest
    // runs.
    if (!runs.empty() && runs.back().last + 1 == f)
      runs.back().last = f;
    else
      runs.push_back({f, f});
  }
  return runs;
}

std::string marking_json(const MarkingData& d, const std::vector<FrameRun>& staged,
                         const std::vector<FramePicture>& sends) {
  const TimelineGeometry& g = d.geometry;
  std::string out = "{\"input\":" + json_string(d.input) + ",\"file\":" + json_string(d.file_name) +
                    ",\"unit\":\"" + (d.ms ? "ms" : "frames") + "\",\n\"timeline\":{";
  // Keys and values side by side, written by the loop below; the keys are the names the script
  // reads, so they change only together with it.
  const std::pair<const char*, double> geometry[] = {{"width", g.width},
                                                     {"height", g.height},
                                                     {"left", g.left},
                                                     {"top", g.top},
                                                     {"plotWidth", g.plot_width},
                                                     {"plotHeight", g.plot_height},
                                                     {"t0", g.t0_ms},
                                                     {"t1", g.t1_ms}};
  for (size_t i = 0; i < sizeof geometry / sizeof geometry[0]; ++i)
    out += std::string(i ? "," : "") + "\"" + geometry[i].first +
           "\":" + json_number(geometry[i].second);
  out += "},\n\"times\":[";
  for (size_t i = 0; i < d.frame_times.size(); ++i)
    out += (i ? "," : "") + std::to_string(d.frame_times[i]);
  out += "],\n\"pages\":[";
  // The comma is joined to the opening bracket, so the first pair has none before it.
  for (size_t i = 0; i < d.pages.size(); ++i)
    out += (i ? ",[" : "[") + std::to_string(d.pages[i].first) + "," +
           std::to_string(d.pages[i].last) + "]";
  // The two prefixes have to match the names write_stage_pictures gives its files, as the runs
  // carry bare frame numbers and no paths.
  out += "],\n\"stages\":{\"work\":\"stages/work-\",\"mask\":\"stages/mask-\",\"frames\":" +
         list_json(staged,
                   [](const FrameRun& r) {
                     return "[" + std::to_string(r.first) + "," + std::to_string(r.last) + "]";
                   }) +
         "},\n\"sends\":" + pictures_json(sends) + ",\n\"plot\":" + plot_json(d) + "}";
  return out;
}

}  // namespace qm_tools
