// The replay tool's parsers of what a person writes (truth/truth.h,
// sweep/sweep_grid.h, cli/options.h under tools/md_replay/) on arbitrary text. The input is
//   TRUTH [\0 SWEEP [\0 MAP [\0 TIMING]]]
// TRUTH is read as a --truth file and, when accepted, checked against frames
// and scored against sends that TIMING describes (1000 frames 40 ms apart,
// a send every 50 frames, without it). SWEEP is read as a --sweep value, and
// with MAP as --map through the tool's whole command line.
//
// Every refusal comes with a message, and a truth message names page lines
// of the file. What is accepted is what the text says: a page for each page
// line, in order, that reads back from its own text; pages that stay inside
// the frames they were checked against and share none; a score that matches
// a page-by-page count; a sweep grid within its limit whose values run by
// STEP from FIRST, with both ends values that the flag takes, and whose
// every setting is a plain command line that the tool accepts with the same
// values; a map of one or two of the swept names.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "cli/options.h"
#include "fuzz_input.h"
#include "input/number_text.h"
#include "sweep/sweep_grid.h"
#include "truth/truth.h"

namespace {

using namespace qm_tools;
using qmfuzz::Input;

// --- the truth file --------------------------------------------------------

// The text of a line without its comment and its blanks; empty for a line
// that holds no page.
std::string bare(const std::string& line) {
  std::string s;
  for (char c : line.substr(0, line.find('#')))
    if (c != ' ' && c != '\t' && c != '\r') s += c;
  return s;
}

// The file's lines from 1 (index 0 unused), each without its comment and blanks.
std::vector<std::string> bare_lines(const std::string& text) {
  std::vector<std::string> lines(1);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(bare(text.substr(start, end - start)));
    start = end + 1;
  }
  return lines;
}

// Reads decimal digits at *at; -1 when there are none.
int64_t read_number(const std::string& s, size_t* at) {
  int64_t v = 0;
  const size_t from = *at;
  while (*at < s.size() && s[*at] >= '0' && s[*at] <= '9' && *at - from < 12)
    v = v * 10 + (s[(*at)++] - '0');
  return *at == from ? -1 : v;
}

// A truth message starts "line N: " or "lines N and M: " (N before M), and
// each line it names holds a page's text in the file.
void check_named_lines(const std::string& error, const std::vector<std::string>& lines) {
  QM_FUZZ_CHECK(!error.empty());
  std::vector<int64_t> named;
  size_t at = 0;
  if (error.compare(0, 6, "lines ") == 0) {
    at = 6;
    named.push_back(read_number(error, &at));
    QM_FUZZ_CHECK(error.compare(at, 5, " and ") == 0);
    at += 5;
    named.push_back(read_number(error, &at));
    QM_FUZZ_CHECK(named[0] < named[1]);
  } else {
    QM_FUZZ_CHECK(error.compare(0, 5, "line ") == 0);
    at = 5;
    named.push_back(read_number(error, &at));
  }
  QM_FUZZ_CHECK(error.compare(at, 2, ": ") == 0);
  for (int64_t n : named) {
    QM_FUZZ_CHECK(n >= 1 && n < int64_t(lines.size()));
    QM_FUZZ_CHECK(!lines[size_t(n)].empty());
  }
}

// The page line's two numbers, as strtoll reads them: "F-L", "F-Lms" or "Fms-Lms".
void check_page_text(const TruthPage& p, const std::string& line) {
  const char* s = line.c_str();
  char* end = nullptr;
  QM_FUZZ_CHECK(s[0] >= '0' && s[0] <= '9');
  QM_FUZZ_CHECK(std::strtoll(s, &end, 10) == p.first);
  const std::string after_first = end;
  const bool ms_first = after_first.compare(0, 3, "ms-") == 0;
  QM_FUZZ_CHECK(after_first[0] == '-' || (ms_first && p.ms));
  const char* second = end + (ms_first ? 3 : 1);
  QM_FUZZ_CHECK(second[0] >= '0' && second[0] <= '9');
  QM_FUZZ_CHECK(std::strtoll(second, &end, 10) == p.last);
  QM_FUZZ_CHECK(std::string(end) == (p.ms ? "ms" : ""));
}

bool holds(const TruthPage& p, int64_t index, int64_t time) {
  const int64_t at = p.ms ? time : index;
  return p.first <= at && at <= p.last;
}

void check_parsed_truth(const Truth& truth, const std::vector<std::string>& lines) {
  // A page for every page line, in the file's order.
  size_t k = 0;
  for (size_t n = 1; n < lines.size(); ++n) {
    if (lines[n].empty()) continue;
    QM_FUZZ_CHECK(k < truth.pages.size());
    const TruthPage& p = truth.pages[k++];
    QM_FUZZ_CHECK(p.line == int(n));
    QM_FUZZ_CHECK(0 <= p.first && p.first <= p.last);
    QM_FUZZ_CHECK(p.last <= (p.ms ? int64_t(1000000000000000) : int64_t(INT32_MAX)));
    check_page_text(p, lines[n]);
  }
  QM_FUZZ_CHECK(k == truth.pages.size());

  // Pages of one kind share no frame number (no millisecond).
  for (bool ms : {false, true}) {
    std::vector<TruthPage> kind;
    for (const TruthPage& p : truth.pages)
      if (p.ms == ms) kind.push_back(p);
    std::sort(kind.begin(), kind.end(),
              [](const TruthPage& a, const TruthPage& b) { return a.first < b.first; });
    for (size_t i = 1; i < kind.size(); ++i) QM_FUZZ_CHECK(kind[i - 1].last < kind[i].first);
  }

  // The pages written out as the tool shows them read back the same.
  std::string written;
  for (const TruthPage& p : truth.pages) written += p.text() + "\n";
  Truth again;
  std::string error;
  QM_FUZZ_CHECK(parse_truth(written.data(), written.size(), &again, &error));
  QM_FUZZ_CHECK(again.pages.size() == truth.pages.size());
  for (size_t i = 0; i < again.pages.size(); ++i) {
    const TruthPage &a = again.pages[i], &b = truth.pages[i];
    QM_FUZZ_CHECK(a.line == int(i + 1) && a.ms == b.ms && a.first == b.first && a.last == b.last);
  }
}

// Accepted against these frames: every page ends within them and holds one,
// and no frame lies in two. Checked page by page while that stays small.
void check_against_frames(const Truth& truth, const std::vector<int64_t>& times) {
  const int64_t frames = int64_t(times.size());
  QM_FUZZ_CHECK(frames > 0 || truth.pages.empty());
  const int64_t latest = frames ? *std::max_element(times.begin(), times.end()) : 0;
  for (const TruthPage& p : truth.pages) QM_FUZZ_CHECK(p.ms ? p.last <= latest : p.last < frames);
  if (truth.pages.size() * size_t(frames) > (size_t(1) << 18)) return;
  std::vector<bool> held(truth.pages.size(), false);
  for (int64_t i = 0; i < frames; ++i) {
    int in = 0;
    for (size_t k = 0; k < truth.pages.size(); ++k)
      if (holds(truth.pages[k], i, times[size_t(i)])) ++in, held[k] = true;
    QM_FUZZ_CHECK(in <= 1);
  }
  for (bool h : held) QM_FUZZ_CHECK(h);
}

// The score against a count made page by page: each send falls in the one
// page that holds it or in none.
void check_score(const Truth& truth, const std::vector<int64_t>& times,
                 const std::vector<SendTime>& sends) {
  const TruthScore s = score_sends(truth, times, sends);
  QM_FUZZ_CHECK(s.sends == int(sends.size()));
  QM_FUZZ_CHECK(s.pages.size() == truth.pages.size());
  std::vector<PageScore> want(truth.pages.size());
  std::vector<int64_t> false_frames;
  int caught = 0, duplicates = 0;
  for (const SendTime& send : sends) {
    size_t k = 0;
    while (k < truth.pages.size() && !holds(truth.pages[k], send.index, send.time_ms)) ++k;
    if (k == truth.pages.size()) {
      false_frames.push_back(send.index);
      continue;
    }
    if (want[k].caught) {
      ++want[k].duplicates, ++duplicates;
      continue;
    }
    want[k].caught = true;
    want[k].first_send = send;
    ++caught;
  }
  QM_FUZZ_CHECK(s.caught == caught && s.duplicates == duplicates);
  QM_FUZZ_CHECK(s.missed == int(truth.pages.size()) - caught);
  QM_FUZZ_CHECK(s.false_sends == int(false_frames.size()) && s.false_frames == false_frames);
  QM_FUZZ_CHECK(s.has_delay == (caught > 0));
  for (size_t k = 0; k < want.size(); ++k) {
    const PageScore& got = s.pages[k];
    QM_FUZZ_CHECK(got.caught == want[k].caught && got.duplicates == want[k].duplicates);
    if (!got.caught) continue;
    QM_FUZZ_CHECK(got.first_send.index == want[k].first_send.index);
    const TruthPage& p = truth.pages[k];
    const int64_t start = p.ms ? p.first : times[size_t(p.first)];
    QM_FUZZ_CHECK(got.delay_ms == time_difference(got.first_send.time_ms, start));
    QM_FUZZ_CHECK(got.delay_ms <= s.worst_delay_ms);
  }
  if (s.has_delay) QM_FUZZ_CHECK(s.median_delay_ms <= double(s.worst_delay_ms));
  QM_FUZZ_CHECK(!score_text(s).empty());
}

// Frame times as a timestamps file may give them (any signed 64-bit value):
// mostly rising by a gap (up to the largest), at times anywhere; and sends at
// some frames.
void make_frames(Input& in, std::vector<int64_t>* times, std::vector<SendTime>* sends) {
  if (in.empty()) {
    for (int64_t i = 0; i < 1000; ++i) times->push_back(40 * i);
    for (int64_t i = 0; i < 1000; i += 50) sends->push_back({i, 40 * i});
    return;
  }
  const int frames = in.range(0, 2048);
  const int shift = in.u8() % 48;
  int64_t t = in.i64();
  for (int i = 0; i < frames; ++i) {
    const uint8_t gap = in.u8();
    if (gap == 255)
      t = in.i64();
    else if (__builtin_add_overflow(t, int64_t(gap) << shift, &t))
      t = INT64_MAX;
    times->push_back(t);
  }
  std::vector<int64_t> at;
  for (int n = frames ? in.u8() % 33 : 0; n > 0; --n) at.push_back(in.u16() % frames);
  std::sort(at.begin(), at.end());
  at.erase(std::unique(at.begin(), at.end()), at.end());
  for (int64_t i : at) sends->push_back({i, (*times)[size_t(i)]});
}

void truth_file(const std::string& text, Input& timing) {
  const std::vector<std::string> lines = bare_lines(text);
  Truth truth;
  std::string error;
  if (!parse_truth(text.data(), text.size(), &truth, &error)) {
    check_named_lines(error, lines);
    return;
  }
  check_parsed_truth(truth, lines);
  std::vector<int64_t> times;
  std::vector<SendTime> sends;
  make_frames(timing, &times, &sends);
  if (!check_truth(truth, times, &error)) {
    check_named_lines(error, lines);
    return;
  }
  check_against_frames(truth, times);
  check_score(truth, times, sends);
}

// --- the sweep and the map --------------------------------------------------

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t at; (at = s.find(sep, start)) != std::string::npos; start = at + 1)
    parts.push_back(s.substr(start, at - start));
  parts.push_back(s.substr(start));
  return parts;
}

// The tool's command line from these arguments after its name.
bool parse_command_line(const std::vector<std::string>& args, Options* o, std::string* error) {
  std::vector<std::string> argv_text = {"md-replay"};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  return parse_options(int(argv_text.size()), argv.data(), o, error);
}

// A whole number as strtoll reads it, and nothing else.
int64_t whole_number(const std::string& s) {
  QM_FUZZ_CHECK(!s.empty() && (s[0] == '-' || s[0] == '+' || (s[0] >= '0' && s[0] <= '9')));
  char* end = nullptr;
  const int64_t v = std::strtoll(s.c_str(), &end, 10);
  QM_FUZZ_CHECK(*end == '\0');
  return v;
}

// The flag that the swept name stands for takes this value: --thresholds
// for the thresholds, the flag of the same name for the others.
bool flag_takes(SweepName name, int64_t v) {
  const std::string value = std::to_string(v);
  std::vector<std::string> args;
  if (name == SweepName::kMinThr)
    args = {"--thresholds", value + ",0"};
  else if (name == SweepName::kMaxThr)
    args = {"--thresholds", "0," + value};
  else
    args = {std::string("--") + sweep_name_text(name), value};
  Options o;
  std::string error;
  return parse_command_line(args, &o, &error);
}

// Each axis as its NAME=FIRST:LAST:STEP (or NAME=VALUE) says, with both ends
// of the range values that its flag takes.
void check_axes(const SweepGrid& grid, const std::string& text) {
  const std::vector<std::string> items = split(text, ',');
  QM_FUZZ_CHECK(grid.axes.size() == items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    const SweepAxis& axis = grid.axes[i];
    const size_t eq = items[i].find('=');
    QM_FUZZ_CHECK(eq != std::string::npos);
    QM_FUZZ_CHECK(items[i].substr(0, eq) == sweep_name_text(axis.name));
    for (size_t j = 0; j < i; ++j) QM_FUZZ_CHECK(grid.axes[j].name != axis.name);
    const std::vector<std::string> range = split(items[i].substr(eq + 1), ':');
    QM_FUZZ_CHECK(range.size() == 1 || range.size() == 3);
    const int64_t first = whole_number(range[0]);
    const int64_t last = range.size() == 3 ? whole_number(range[1]) : first;
    const int64_t step = range.size() == 3 ? whole_number(range[2]) : 1;
    QM_FUZZ_CHECK(step >= 1 && first <= last);
    QM_FUZZ_CHECK(flag_takes(axis.name, first) && flag_takes(axis.name, last));
    QM_FUZZ_CHECK(int64_t(axis.values.size()) == (last - first) / step + 1);
    for (size_t j = 0; j < axis.values.size(); ++j)
      QM_FUZZ_CHECK(axis.values[j] == first + int64_t(j) * step);
  }
}

// Setting k as values: the first axis varies slowest, and the values are
// the plain replay that setting_flags names, which the tool accepts.
void check_setting(const SweepGrid& grid, size_t k, const Options& base) {
  const std::vector<int> values = setting_values(grid, k);
  QM_FUZZ_CHECK(values.size() == grid.axes.size());
  size_t index = 0;
  for (size_t i = 0; i < grid.axes.size(); ++i) {
    const std::vector<int>& v = grid.axes[i].values;
    const auto at = std::find(v.begin(), v.end(), values[i]);
    QM_FUZZ_CHECK(at != v.end());
    index = index * v.size() + size_t(at - v.begin());
  }
  QM_FUZZ_CHECK(index == k);
  QM_FUZZ_CHECK(!setting_text(grid, k).empty());

  const Options want = setting_options(base, grid, k);
  std::vector<std::string> args = {"--thresholds", "10,40"};
  for (const std::string& a : split(setting_flags(base, grid, k), ' ')) args.push_back(a);
  Options got;
  std::string error;
  QM_FUZZ_CHECK(parse_command_line(args, &got, &error));
  QM_FUZZ_CHECK(got.thresholds_min == want.thresholds_min);
  QM_FUZZ_CHECK(got.thresholds_max == want.thresholds_max);
  QM_FUZZ_CHECK(got.initialise == want.initialise);
  QM_FUZZ_CHECK(got.dst_height == want.dst_height && got.crop_rate == want.crop_rate);
  QM_FUZZ_CHECK(got.send_wait == want.send_wait);
  QM_FUZZ_CHECK(got.compare_interval == want.compare_interval);
}

bool same_grid(const SweepGrid& a, const SweepGrid& b) {
  if (a.axes.size() != b.axes.size()) return false;
  for (size_t i = 0; i < a.axes.size(); ++i)
    if (a.axes[i].name != b.axes[i].name || a.axes[i].values != b.axes[i].values) return false;
  return true;
}

void sweep_value(const std::string& text, const std::string* map, Input& pick) {
  SweepGrid grid;
  std::string error;
  const bool accepted = parse_sweep(text, &grid, &error);
  if (!accepted) {
    QM_FUZZ_CHECK(error.compare(0, 9, "--sweep: ") == 0 && error.size() > 9);
  } else {
    QM_FUZZ_CHECK(grid.size() >= 1 && grid.size() <= kMaxSweepSettings);
    check_axes(grid, text);
    Options base;
    QM_FUZZ_CHECK(parse_command_line({"--thresholds", "10,40"}, &base, &error));
    check_setting(grid, 0, base);
    check_setting(grid, grid.size() - 1, base);
    check_setting(grid, pick.u16() % grid.size(), base);
  }

  // The same value on the tool's command line, with a map when there is one.
  std::vector<std::string> args = {"--truth",      "pages.truth", "--out",   "out",
                                   "--thresholds", "10,40",       "--sweep", text};
  if (map) args.insert(args.end(), {"--map", *map});
  Options o;
  if (!parse_command_line(args, &o, &error)) {
    QM_FUZZ_CHECK(!error.empty());
    return;
  }
  // --help anywhere on the line asks for the help and nothing else.
  auto asks_help = [](const std::string& v) { return v == "--help" || v == "-h"; };
  if (o.help) {
    QM_FUZZ_CHECK(asks_help(text) || (map && asks_help(*map)));
    return;
  }
  QM_FUZZ_CHECK(accepted && same_grid(o.sweep, grid));
  QM_FUZZ_CHECK(!o.map.empty() && o.map.size() <= 2);
  if (o.map.size() == 2) QM_FUZZ_CHECK(o.map[0] != o.map[1]);
  for (size_t i = 0; i < o.map.size(); ++i) {
    QM_FUZZ_CHECK(grid.sweeps(o.map[i]));
    if (!map) QM_FUZZ_CHECK(o.map[i] == grid.axes[i].name);
  }
  if (map) {
    // What the map names, in its order (a comma may end it).
    std::string named;
    for (SweepName n : o.map) named += (named.empty() ? "" : ",") + std::string(sweep_name_text(n));
    QM_FUZZ_CHECK(*map == named || *map == named + ",");
  } else {
    QM_FUZZ_CHECK(o.map.size() == std::min<size_t>(2, grid.axes.size()));
  }
}

}  // namespace

QM_FUZZ_ENTRY(tool_parsers) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> parts = split(input, '\0');
  const size_t timing_at =
      parts.size() > 3 ? parts[0].size() + parts[1].size() + parts[2].size() + 3 : size;
  Input timing(data + timing_at, size - timing_at);

  truth_file(parts[0], timing);
  const std::string sweep = parts.size() > 1 ? parts[1] : "";
  sweep_value(sweep, parts.size() > 2 ? &parts[2] : nullptr, timing);
  return 0;
}
