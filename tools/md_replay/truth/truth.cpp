// The truth file's lines, the checks of its pages against the input, and
// the scores of a replay's sends.
#include "truth/truth.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <map>

#include "input/number_text.h"

namespace qm_tools {
namespace {

constexpr int64_t kMaxFrame = INT32_MAX;
constexpr int64_t kMaxMs = 1000000000000000;  // 10^15 ms, some 31 700 years

// Digits only, at most 16 of them.
bool parse_digits(const std::string& s, int64_t* value) {
  return parse_integer(s, 0, INT64_MAX, value, {false, 16});
}

bool ends_with_ms(const std::string& s) {
  return s.size() >= 2 && s.compare(s.size() - 2, 2, "ms") == 0;
}

std::string line_error(int line, const std::string& what) {
  return "line " + std::to_string(line) + ": " + what;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The line without its comment and its blanks: "120-180" or "4000-6000ms".
// Blanks may stand around the dash and before "ms", not inside a number or
// "ms": "1 2-3 4" is no page, so it keeps a mark that no number reads.
std::string bare(const std::string& line) {
  std::string s;
  bool gap = false;
  for (char c : line.substr(0, line.find('#'))) {
    if (is_blank(c)) {
      gap = !s.empty();
      continue;
    }
    const bool digits = std::isdigit(static_cast<unsigned char>(s.empty() ? ' ' : s.back())) &&
                        std::isdigit(static_cast<unsigned char>(c));
    const bool letters = std::isalpha(static_cast<unsigned char>(s.empty() ? ' ' : s.back())) &&
                         std::isalpha(static_cast<unsigned char>(c));
    if (gap && (digits || letters)) s += '?';
    s += c;
    gap = false;
  }
  return s;
}

bool parse_page(const std::string& raw, int line, TruthPage* page, std::string* error) {
  std::string s = bare(raw);
  const std::string shown = "\"" + raw.substr(0, 60) + "\"";
  page->line = line;
  page->ms = ends_with_ms(s);
  if (page->ms) s.resize(s.size() - 2);
  const size_t dash = s.find('-');
  std::string first = s.substr(0, dash), last = dash == std::string::npos ? "" : s.substr(dash + 1);
  if (page->ms && ends_with_ms(first)) first.resize(first.size() - 2);
  if (!parse_digits(first, &page->first) || !parse_digits(last, &page->last))
    return *error = line_error(line, shown +
                                         " is not a page: FIRST-LAST (frame numbers from 0) or "
                                         "FIRST-LAST ms (milliseconds), 0 or more"),
           false;
  const int64_t max = page->ms ? kMaxMs : kMaxFrame;
  if (page->first > max || page->last > max)
    return *error = line_error(line, page->text() + " is out of range: " +
                                         (page->ms ? "milliseconds up to 10^15"
                                                   : "frame numbers up to 2147483647")),
           false;
  if (page->last < page->first)
    return *error = line_error(line, page->text() + " ends before it starts"), false;
  return true;
}

std::string overlap_error(const TruthPage& a, const TruthPage& b) {
  const TruthPage& x = a.line < b.line ? a : b;
  const TruthPage& y = a.line < b.line ? b : a;
  return "lines " + std::to_string(x.line) + " and " + std::to_string(y.line) +
         ": the pages overlap (" + x.text() + " and " + y.text() + ")";
}

// Two pages of one kind that share a frame number or a millisecond.
bool check_overlap(std::vector<const TruthPage*> pages, std::string* error) {
  std::sort(pages.begin(), pages.end(),
            [](const TruthPage* a, const TruthPage* b) { return a->first < b->first; });
  for (size_t i = 1; i < pages.size(); ++i)
    if (pages[i]->first <= pages[i - 1]->last)
      return *error = overlap_error(*pages[i - 1], *pages[i]), false;
  return true;
}

// The pages of one kind sorted by their start, to find the one that holds a
// frame number (or a time) without going through them all.
class PageIndex {
 public:
  PageIndex(const Truth& truth, bool ms) : truth_(truth) {
    for (size_t k = 0; k < truth.pages.size(); ++k)
      if (truth.pages[k].ms == ms) order_.push_back(k);
    std::sort(order_.begin(), order_.end(),
              [&](size_t a, size_t b) { return truth.pages[a].first < truth.pages[b].first; });
  }
  // The page holding at, or -1; the pages of one kind do not overlap.
  int find(int64_t at) const {
    auto it = std::upper_bound(order_.begin(), order_.end(), at,
                               [&](int64_t v, size_t k) { return v < truth_.pages[k].first; });
    if (it == order_.begin()) return -1;
    const size_t k = *(it - 1);
    return at <= truth_.pages[k].last ? int(k) : -1;
  }

 private:
  const Truth& truth_;
  std::vector<size_t> order_;
};

// Where frames fall: the frame page and the millisecond page that hold them.
struct PageLookup {
  explicit PageLookup(const Truth& truth) : frames(truth, false), times(truth, true) {}
  // The page a send lies in, by its frame or by its time; -1 for none.
  int page_of(const SendTime& send) const {
    const int by_index = frames.find(send.index);
    return by_index >= 0 ? by_index : times.find(send.time_ms);
  }
  PageIndex frames, times;
};

std::string plural(int n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Calls each(raw, line) for every line of text that is not blank or a
// comment alone, line numbered from 1.
template <typename Each>
void for_each_line(const char* text, size_t size, Each each) {
  size_t i = 0;
  for (int line = 1; i < size; ++line) {
    size_t end = i;
    while (end < size && text[end] != '\n') ++end;
    const std::string raw(text + i, end - i);
    i = end + 1;
    if (!bare(raw).empty()) each(raw, line);
  }
}

// What a page is checked against: how many frames, the latest time.
struct InputEnd {
  int64_t frames = 0, latest_ms = INT64_MIN;
};

InputEnd input_end(const std::vector<int64_t>& frame_times) {
  InputEnd end;
  end.frames = int64_t(frame_times.size());
  if (end.frames) end.latest_ms = *std::max_element(frame_times.begin(), frame_times.end());
  return end;
}

// The page ends within the input.
bool within_input(const TruthPage& p, const InputEnd& end, std::string* error) {
  const bool past = p.ms ? p.last > end.latest_ms : p.last >= end.frames;
  if (!past) return true;
  if (!end.frames)
    *error = line_error(p.line, p.text() + " reaches past the input's end (no frames)");
  else if (p.ms)
    *error = line_error(p.line, p.text() + " reaches past the input's end (its last frame is at " +
                                    std::to_string(end.latest_ms) + " ms)");
  else
    *error = line_error(p.line, p.text() + " reaches past the input's end (" +
                                    std::to_string(end.frames) + " frames, 0 to " +
                                    std::to_string(end.frames - 1) + ")");
  return false;
}

std::string no_frame_error(const TruthPage& p) {
  return line_error(p.line, p.text() + " holds no frame");
}

// The frames a page within the input holds, by index.
std::vector<int64_t> frames_held(const TruthPage& p, const std::vector<int64_t>& frame_times) {
  std::vector<int64_t> held;
  for (int64_t i = 0; i < int64_t(frame_times.size()); ++i) {
    const int64_t at = p.ms ? frame_times[size_t(i)] : i;
    if (p.first <= at && at <= p.last) held.push_back(i);
  }
  return held;
}

}  // namespace

std::string TruthPage::text() const {
  return std::to_string(first) + "-" + std::to_string(last) + (ms ? " ms" : "");
}

bool parse_truth(const char* text, size_t size, Truth* truth, std::string* error) {
  Truth t;
  bool ok = true;
  for_each_line(text, size, [&](const std::string& raw, int line) {
    TruthPage page;
    if (ok && !parse_page(raw, line, &page, error)) ok = false;
    if (ok) t.pages.push_back(page);
  });
  if (!ok) return false;
  for (bool ms : {false, true}) {
    std::vector<const TruthPage*> kind;
    for (const TruthPage& p : t.pages)
      if (p.ms == ms) kind.push_back(&p);
    if (!check_overlap(kind, error)) return false;
  }
  *truth = t;
  return true;
}

bool check_truth(const Truth& truth, const std::vector<int64_t>& frame_times, std::string* error) {
  const InputEnd end = input_end(frame_times);
  for (const TruthPage& p : truth.pages)
    if (!within_input(p, end, error)) return false;
  // Frame ranges and millisecond ranges meet only through the frames' times.
  const PageLookup lookup(truth);
  std::vector<bool> held(truth.pages.size(), false);
  for (int64_t i = 0; i < end.frames; ++i) {
    const int by_index = lookup.frames.find(i), by_time = lookup.times.find(frame_times[size_t(i)]);
    if (by_index >= 0 && by_time >= 0)
      return *error = overlap_error(truth.pages[size_t(by_index)], truth.pages[size_t(by_time)]),
             false;
    if (by_index >= 0) held[size_t(by_index)] = true;
    if (by_time >= 0) held[size_t(by_time)] = true;
  }
  for (size_t k = 0; k < truth.pages.size(); ++k)
    if (!held[k]) return *error = no_frame_error(truth.pages[k]), false;
  return true;
}

KeptTruth parse_truth_keeping(const char* text, size_t size) {
  KeptTruth kept;
  // The kept pages of each kind by their start: they do not overlap, so the
  // one starting last at or before a new page's end is the only one it can
  // meet.
  std::map<int64_t, size_t> starts[2];
  for_each_line(text, size, [&](const std::string& raw, int line) {
    TruthPage page;
    std::string error;
    if (!parse_page(raw, line, &page, &error)) {
      kept.refused.push_back(error);
      return;
    }
    std::map<int64_t, size_t>& kind = starts[page.ms];
    const auto after = kind.upper_bound(page.last);
    if (after != kind.begin()) {
      const TruthPage& before = kept.truth.pages[std::prev(after)->second];
      if (before.last >= page.first) {
        kept.refused.push_back(overlap_error(before, page));
        return;
      }
    }
    kind[page.first] = kept.truth.pages.size();
    kept.truth.pages.push_back(page);
  });
  return kept;
}

KeptTruth fit_truth_keeping(const Truth& truth, const std::vector<int64_t>& frame_times) {
  KeptTruth kept;
  const InputEnd end = input_end(frame_times);
  std::vector<int> owner(size_t(end.frames), -1);  // the kept page holding each frame
  for (const TruthPage& p : truth.pages) {
    std::string error;
    if (!within_input(p, end, &error)) {
      kept.refused.push_back(error);
      continue;
    }
    const std::vector<int64_t> held = frames_held(p, frame_times);
    if (held.empty()) {
      kept.refused.push_back(no_frame_error(p));
      continue;
    }
    const auto taken =
        std::find_if(held.begin(), held.end(), [&](int64_t i) { return owner[size_t(i)] >= 0; });
    if (taken != held.end()) {
      kept.refused.push_back(overlap_error(kept.truth.pages[size_t(owner[size_t(*taken)])], p));
      continue;
    }
    for (int64_t i : held) owner[size_t(i)] = int(kept.truth.pages.size());
    kept.truth.pages.push_back(p);
  }
  return kept;
}

std::vector<int> send_pages(const Truth& truth, const std::vector<SendTime>& sends) {
  const PageLookup lookup(truth);
  std::vector<int> pages;
  pages.reserve(sends.size());
  for (const SendTime& send : sends) pages.push_back(lookup.page_of(send));
  return pages;
}

TruthScore score_sends(const Truth& truth, const std::vector<int64_t>& frame_times,
                       const std::vector<SendTime>& sends) {
  TruthScore s;
  s.pages.resize(truth.pages.size());
  s.sends = int(sends.size());
  std::vector<int64_t> delays;
  const PageLookup lookup(truth);
  for (const SendTime& send : sends) {
    const int k = lookup.page_of(send);
    if (k < 0) {
      ++s.false_sends;
      s.false_frames.push_back(send.index);
      continue;
    }
    PageScore& page = s.pages[size_t(k)];
    if (page.caught) {
      ++page.duplicates;
      ++s.duplicates;
      continue;
    }
    const TruthPage& p = truth.pages[size_t(k)];
    page.caught = true;
    page.first_send = send;
    page.delay_ms = time_difference(send.time_ms, p.ms ? p.first : frame_times[size_t(p.first)]);
    delays.push_back(page.delay_ms);
    ++s.caught;
  }
  s.missed = int(truth.pages.size()) - s.caught;
  if (!delays.empty()) {
    std::sort(delays.begin(), delays.end());
    const size_t n = delays.size();
    s.has_delay = true;
    s.median_delay_ms =
        n % 2 ? double(delays[n / 2]) : (double(delays[n / 2 - 1]) + double(delays[n / 2])) / 2;
    s.worst_delay_ms = delays.back();
  }
  return s;
}

std::string delay_text(double ms) {
  char buf[48];
  std::snprintf(buf, sizeof buf, ms == std::floor(ms) ? "%.0f" : "%.1f", ms);
  return buf;
}

std::string score_text(const TruthScore& s) {
  std::string text = std::to_string(s.caught) + " of " +
                     plural(int(s.pages.size()), "page", "pages") + " caught, " +
                     std::to_string(s.missed) + " missed, " +
                     plural(s.duplicates, "duplicate", "duplicates") + ", " +
                     plural(s.false_sends, "false send", "false sends");
  if (s.has_delay)
    text += "; delay median " + delay_text(s.median_delay_ms) + " ms, worst " +
            std::to_string(s.worst_delay_ms) + " ms";
  return text;
}

}  // namespace qm_tools
