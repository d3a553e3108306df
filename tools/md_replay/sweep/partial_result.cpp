// A shard's partial result written and read back: the header that names the
// run, then clip by clip the facts its scores and records are made of.
#include "sweep/partial_result.h"

#include <cstdio>
#include <cstdlib>

#include "input/number_text.h"
#include "qm_imgproc.h"

namespace qm_tools {
namespace {

// Turns a shard's header and clip runs into lines of text, and reads such text back. partial_text
// joins header_text, a clip_text for each run and the closing line; parse_partial moves one Lines
// cursor through read_header and then a read_clip for each clip. The readers take lines in exactly
// the order the writers put them, so a line added or moved on one side has to change on the other.
// They share the cursor's current line and position. The first failure ends the parse with *error
// set, and the caller's header and clips stay as they were.
const char kFirstLine[] = "md-replay partial ";

// ---- Text in fields -----------------------------------------------------------

// A backslash as "\\" and a newline as "\n", so that any text fits a line.
std::string escaped(const std::string& s) {
  // The backslash needs its escape as much as the newline does: left bare, a text holding a
  // backslash and then an n would read back as a line break.
  std::string e;
  for (char c : s) e += c == '\\' ? "\\\\" : c == '\n' ? "\\n" : std::string(1, c);
  return e;
}

// Undoes escaped and refuses what escaped can't have written. On failure text holds the part
// decoded so far, so callers drop it.
bool unescaped(const std::string& s, std::string* text) {
  text->clear();
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\') {
      *text += s[i];
      continue;
    }
    // The ++i steps onto the character after the backslash. A backslash that ends the text, or one
    // before anything but a backslash or an n, is an error rather than a literal.
    if (++i == s.size() || (s[i] != '\\' && s[i] != 'n')) return false;
    *text += s[i] == 'n' ? '\n' : '\\';
  }
  return true;
}

std::vector<std::string> split(const std::string& s, char sep) {
  // The result has one part more than s has separators, so it is never empty: an empty s gives one
  // empty part, and "a  b" split at spaces gives "a", "" and "b". Readers that count fields rely
  // on this.
  std::vector<std::string> parts;
  for (size_t start = 0;;) {
    const size_t end = s.find(sep, start);
    // For the last part end is npos, and substr cuts the oversized length down to what is left of
    // s.
    parts.push_back(s.substr(start, end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

// Written to round-trip: nine significant digits give back every float.
std::string float_text(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", double(v));
  return text;
}

bool parse_float(const std::string& s, float* v) {
  // strtof stops at once on an empty string, with end at its start, which the check below would
  // take for a whole number read.
  if (s.empty()) return false;
  char* end = nullptr;
  *v = std::strtof(s.c_str(), &end);
  return end == s.c_str() + s.size();
}

bool parse_int64(const std::string& s, int64_t* v) {
  return parse_integer(s, INT64_MIN, INT64_MAX, v);
}

// Parses within lo to hi and only then narrows to T, so the bounds passed must fit T. *v is left
// alone on failure.
template <typename T>
bool parse_whole(const std::string& s, int64_t lo, int64_t hi, T* v) {
  int64_t n;
  if (!parse_integer(s, lo, hi, &n)) return false;
  *v = T(n);
  return true;
}

std::string hex64(uint64_t v) {
  char text[24];
  // Zero-padded to 16 lower-case digits, the one shape parse_hex64 takes.
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
  return text;
}

bool parse_hex64(const std::string& s, uint64_t* v) {
  // Checking length and digits first leaves strtoull nothing to trip on: no sign, no "0x" prefix,
  // no overflow, no trailing text.
  if (s.size() != 16 || s.find_first_not_of("0123456789abcdef") != std::string::npos) return false;
  *v = std::strtoull(s.c_str(), nullptr, 16);
  return true;
}

// ---- Writing --------------------------------------------------------------------

std::string page_field(const PageScore& p) {
  if (!p.caught) return "m";
  // A page first sent at frame 12 and 400 ms, 80 ms late and sent once more, becomes
  // "c:12:400:80:1". No part can hold a space, so score_line can part the pages by spaces.
  return "c:" + std::to_string(p.first_send.index) + ":" + std::to_string(p.first_send.time_ms) +
         ":" + std::to_string(p.delay_ms) + ":" + std::to_string(p.duplicates);
}

std::string score_line(const TruthScore& s) {
  std::string line = "score";
  for (const PageScore& p : s.pages) line += " " + page_field(p);
  // The word "false" parts the pages from the false sends and is written even when there are none;
  // read_score looks for it right after the last page.
  line += " false";
  for (int64_t frame : s.false_frames) line += " " + std::to_string(frame);
  return line + "\n";
}

// A record's index and time are not in its line: read_records takes the index from the line's
// place among the frames and the time from the "times" line.
std::string record_line(const FrameRecord& r) {
  std::string line = std::string(r.steady ? "s " : "r ") + (r.accepted ? "1 " : "0 ") +
                     std::to_string(r.changes) + " " + std::to_string(r.state) + " " +
                     std::to_string(r.min_thr) + " " + std::to_string(r.max_thr) +
                     (r.sent ? " 1" : " 0");
  if (r.steady) {
    const SteadyFrame& f = r.result;
    line += " " + std::to_string(f.state) + " " + std::to_string(f.held);
    for (float v : {f.changed, f.light, f.noise, f.threshold, f.skin, f.page_difference})
      line += " " + float_text(v);
    line += " " + std::to_string(f.still_ms);
  }
  return line + "\n";
}

std::string header_text(const PartialHeader& h) {
  const PartialRun& r = h.run;
  std::string t = kFirstLine + std::to_string(kPartialForm) + "\n";
  t += "tool " + escaped(r.tool) + "\n";
  t += "corpus " + escaped(r.corpus) + "\n";
  t += "corpus-fnv1a64 " + hex64(r.corpus_hash) + "\n";
  // No count is written for the args. read_header takes "arg" lines for as long as they come, so
  // they have to stay together and be followed by a line with another key.
  for (const std::string& arg : r.args) t += "arg " + escaped(arg) + "\n";
  t += "shard " + std::to_string(h.shard.k) + " of " + std::to_string(h.shard.n) + "\n";
  t += "clips " + std::to_string(r.clips) + "\n";
  t += "settings " + std::to_string(r.settings) + "\n";
  t += std::string("records ") + (h.records ? "1" : "0") + "\n";
  return t;
}

std::string clip_text(size_t index, const ClipRun& run, bool records) {
  const CorpusClip& c = *run.clip;
  // Indexes count from 1 in the text and from 0 in memory; read_clip takes the 1 off again.
  std::string t = "clip " + std::to_string(index + 1) + " " + std::to_string(c.line) + " " +
                  std::to_string(run.frames) + " " + c.name + "\n";
  t += std::string("source ") + format_info(run.format).name + " " + std::to_string(run.width) +
       " " + std::to_string(run.height) + "\n";
  for (const std::string& note : run.notes) t += "note " + escaped(note) + "\n";
  for (const TruthPage& p : run.truth.pages)
    t += "page " + std::to_string(p.line) + " " + std::to_string(p.first) + " " +
         std::to_string(p.last) + (p.ms ? " ms\n" : " frames\n");
  for (const TruthScore& s : run.scores) t += score_line(s);
  if (!records) return t;
  t += "times";
  for (int64_t time : run.times) t += " " + std::to_string(time);
  t += "\n";
  for (size_t k = 0; k < run.records.size(); ++k) {
    // The setting's number, from 1, lets the reader notice a block that is out of step with the
    // settings.
    t += "records " + std::to_string(k + 1) + "\n";
    for (const FrameRecord& r : run.records[k]) t += record_line(r);
  }
  return t;
}

// ---- Reading --------------------------------------------------------------------

// The file's lines one by one, each its key and the rest.
class Lines {
 public:
  // Keeps the pointer and copies nothing up front, so the text must outlive the reader.
  Lines(const char* text, size_t size) : text_(text), size_(size) {}

  // The next line into key and rest; false at the end of the text.
  bool next() {
    if (pos_ >= size_) return false;
    size_t end = pos_;
    while (end < size_ && text_[end] != '\n') ++end;
    line_.assign(text_ + pos_, end - pos_);
    // Steps over the newline. After a last line without one, pos_ ends up one past size_, which is
    // why the test at the top is >= and not ==.
    pos_ = end + 1;
    ++number_;
    const size_t space = line_.find(' ');
    key_ = line_.substr(0, space);
    // A key alone on its line, such as "end", has an empty rest, the same as a key followed by one
    // space.
    rest_ = space == std::string::npos ? "" : line_.substr(space + 1);
    return true;
  }
  // The next line, which must start with key.
  bool next(const char* key, std::string* error) {
    // The comma runs the assignment and then yields false. No line number is given here, as the
    // text has ended and there is no line to name.
    if (!next()) return *error = "cut short: no \"" + std::string(key) + "\" line", false;
    if (key_ != key) return fail("\"" + std::string(key) + " ...\" expected", error);
    return true;
  }
  // The line's key is key, without moving on when it is not.
  bool peek(const char* key) {
    // Only the position and the line number are put back. After a failed peek, key, rest and line
    // still hold the line looked at, so they are to be used only after a peek or next that
    // returned true.
    const size_t pos = pos_;
    const int number = number_;
    if (!next()) return false;
    if (key_ == key) return true;
    pos_ = pos;
    number_ = number;
    return false;
  }
  // Returns false so that a reader can end with "return parsed || in->fail(...)": the error is
  // written only when the parse failed.
  bool fail(const std::string& problem, std::string* error) const {
    *error = "line " + std::to_string(number_) + ": " + problem;
    return false;
  }

  const std::string& line() const { return line_; }
  const std::string& rest() const { return rest_; }
  const std::string& key() const { return key_; }

 private:
  const char* text_;
  size_t size_;
  size_t pos_ = 0;
  int number_ = 0;
  std::string line_, key_, rest_;
};

// A line "KEY TEXT", its text unescaped.
bool read_text(Lines* in, const char* key, std::string* text, std::string* error) {
  if (!in->next(key, error)) return false;
  return unescaped(in->rest(), text) || in->fail("a bad escape", error);
}

// A line "KEY COUNT", the count from 1.
bool read_count(Lines* in, const char* key, size_t* count, std::string* error) {
  if (!in->next(key, error)) return false;
  return parse_whole(in->rest(), 1, INT32_MAX, count) || in->fail("a bad count", error);
}

bool read_header(Lines* in, PartialHeader* h, std::string* error) {
  PartialRun& r = h->run;
  std::string hash;
  if (!read_text(in, "tool", &r.tool, error) || !read_text(in, "corpus", &r.corpus, error) ||
      !read_text(in, "corpus-fnv1a64", &hash, error))
    return false;
  // The hash came through read_text like the paths; unescaping changes nothing in hexadecimal
  // digits, and a stray backslash fails there or here.
  if (!parse_hex64(hash, &r.corpus_hash)) return in->fail("not 16 hexadecimal digits", error);
  while (in->peek("arg")) {
    r.args.emplace_back();
    if (!unescaped(in->rest(), &r.args.back())) return in->fail("a bad escape", error);
  }
  if (!in->next("shard", error)) return false;
  const std::vector<std::string> shard = split(in->rest(), ' ');
  // N is parsed before K because it is K's upper bound: "3 of 8" passes, "9 of 8" and "0 of 8"
  // fail. Swapping the two would check K against a count not yet read.
  if (shard.size() != 3 || shard[1] != "of" || !parse_whole(shard[2], 1, INT32_MAX, &h->shard.n) ||
      !parse_whole(shard[0], 1, int64_t(h->shard.n), &h->shard.k))
    return in->fail("\"shard K of N\" expected", error);
  if (!read_count(in, "clips", &r.clips, error) ||
      !read_count(in, "settings", &r.settings, error) || !in->next("records", error))
    return false;
  if (in->rest() != "0" && in->rest() != "1")
    return in->fail("\"records 0\" or \"records 1\"", error);
  h->records = in->rest() == "1";
  return true;
}

bool read_source(Lines* in, ClipRun* run, std::string* error) {
  if (!in->next("source", error)) return false;
  const std::vector<std::string> f = split(in->rest(), ' ');
  if (f.size() != 3 || !parse_pixel_format(f[0], &run->format) ||
      !parse_whole(f[1], 0, INT32_MAX, &run->width) ||
      !parse_whole(f[2], 0, INT32_MAX, &run->height))
    return in->fail("\"source FORMAT WIDTH HEIGHT\" expected", error);
  return true;
}

bool read_page(const std::string& rest, TruthPage* p) {
  const std::vector<std::string> f = split(rest, ' ');
  // Set before the line is known to be good; a unit that is neither "ms" nor "frames" is refused
  // by the return below.
  p->ms = f.size() == 4 && f[3] == "ms";
  return f.size() == 4 && (p->ms || f[3] == "frames") &&
         parse_whole(f[0], 1, INT32_MAX, &p->line) && parse_int64(f[1], &p->first) &&
         parse_int64(f[2], &p->last);
}

bool read_page_score(const std::string& field, PageScore* p) {
  // A missed page keeps the values it was constructed with.
  if (field == "m") return true;
  const std::vector<std::string> f = split(field, ':');
  p->caught = true;
  return f.size() == 5 && f[0] == "c" && parse_int64(f[1], &p->first_send.index) &&
         parse_int64(f[2], &p->first_send.time_ms) && parse_int64(f[3], &p->delay_ms) &&
         parse_whole(f[4], 0, INT32_MAX, &p->duplicates);
}

// A setting's score from its pages and false sends: the counts follow from
// them, and the delays' median and worst come as a set of clips sums them.
bool read_score(const std::string& rest, size_t pages, TruthScore* score) {
  const std::vector<std::string> f = split(rest, ' ');
  // The size test covers the pages and the word "false", so f[pages] exists when it is read. With
  // no pages the line's rest starts with "false" itself.
  if (f.size() < pages + 1 || f[pages] != "false") return false;
  TruthScore s;
  s.pages.resize(pages);
  for (size_t i = 0; i < pages; ++i) {
    if (!read_page_score(f[i], &s.pages[i])) return false;
    s.caught += s.pages[i].caught;
    s.duplicates += s.pages[i].duplicates;
  }
  for (size_t i = pages + 1; i < f.size(); ++i) {
    s.false_frames.emplace_back();
    if (!parse_int64(f[i], &s.false_frames.back())) return false;
  }
  // For three pages, "m c:12:400:80:1 c:30:1000:60:0 false 45" gives 2 caught, 1 missed, 1
  // duplicate and 1 false send, so 2 + 1 + 1 = 4 sends.
  s.missed = int(pages) - s.caught;
  s.false_sends = int(s.false_frames.size());
  s.sends = s.caught + s.duplicates + s.false_sends;
  *score = sum_scores({&s});
  return true;
}

bool read_record(const Lines& in, FrameRecord* r) {
  const std::vector<std::string> f = split(in.rest(), ' ');
  r->steady = in.key() == "s";
  // The six fields both kinds share, then for a steady record nine more: state, held, six floats
  // and still_ms. The exact count here makes each f[...] below a valid index.
  if (f.size() != (r->steady ? 15u : 6u) || (!r->steady && in.key() != "r")) return false;
  int64_t flags[2];
  if (!parse_whole(f[0], 0, 1, &flags[0]) ||
      !parse_whole(f[1], INT32_MIN, INT32_MAX, &r->changes) ||
      !parse_whole(f[2], INT32_MIN, INT32_MAX, &r->state) ||
      !parse_whole(f[3], INT32_MIN, INT32_MAX, &r->min_thr) ||
      !parse_whole(f[4], INT32_MIN, INT32_MAX, &r->max_thr) || !parse_whole(f[5], 0, 1, &flags[1]))
    return false;
  r->accepted = flags[0];
  r->sent = flags[1];
  if (!r->steady) return true;
  SteadyFrame& s = r->result;
  // In the order record_line writes the floats, fields 8 to 13; the two lists must change
  // together.
  float* floats[] = {&s.changed, &s.light, &s.noise, &s.threshold, &s.skin, &s.page_difference};
  for (size_t i = 0; i < 6; ++i)
    if (!parse_float(f[8 + i], floats[i])) return false;
  return parse_whole(f[6], INT32_MIN, INT32_MAX, &s.state) &&
         parse_whole(f[7], INT32_MIN, INT32_MAX, &s.held) && parse_int64(f[14], &s.still_ms);
}

bool read_records(Lines* in, size_t settings, ClipRun* run, std::string* error) {
  if (!in->next("times", error)) return false;
  const std::vector<std::string> times = split(in->rest(), ' ');
  // With no frames the rest of the line is empty and split still returns one empty part, so the
  // count is compared only when there are frames.
  if (run->frames && times.size() != run->frames) return in->fail("not a time a frame", error);
  for (size_t i = 0; i < run->frames; ++i) {
    run->times.emplace_back();
    if (!parse_int64(times[i], &run->times.back())) return in->fail("a bad time", error);
  }
  run->records.resize(settings);
  for (size_t k = 0; k < settings; ++k) {
    if (!in->next("records", error)) return false;
    if (in->rest() != std::to_string(k + 1))
      return in->fail("the records of another setting", error);
    for (size_t i = 0; i < run->frames; ++i) {
      FrameRecord r;
      if (!in->next()) return *error = "cut short: not every frame's record", false;
      if (!read_record(*in, &r)) return in->fail("a frame's record expected", error);
      // A record's line carries neither of these two, so its place in the block gives the frame,
      // and the frame gives the time.
      r.index = int64_t(i);
      r.time_ms = run->times[i];
      run->records[k].push_back(r);
    }
  }
  return true;
}

bool read_clip(Lines* in, const PartialHeader& h, PartialClip* c, std::string* error) {
  const std::vector<std::string> f = split(in->rest(), ' ');
  ClipRun& run = c->run;
  if (f.size() != 4 || !parse_whole(f[0], 1, int64_t(h.run.clips), &c->index) ||
      !parse_whole(f[1], 1, INT32_MAX, &c->clip.line) ||
      !parse_whole(f[2], 0, INT64_MAX, &run.frames))
    return in->fail("\"clip INDEX LINE FRAMES NAME\" expected", error);
  --c->index;
  c->clip.name = f[3];
  // Worked out from the name again, not stored in the file.
  c->clip.condition = condition_of(c->clip.name);
  if (!read_source(in, &run, error)) return false;
  while (in->peek("note")) {
    run.notes.emplace_back();
    if (!unescaped(in->rest(), &run.notes.back())) return in->fail("a bad escape", error);
  }
  while (in->peek("page")) {
    run.truth.pages.emplace_back();
    if (!read_page(in->rest(), &run.truth.pages.back()))
      return in->fail("\"page LINE FIRST LAST frames|ms\" expected", error);
  }
  // Exactly one score line for each setting in the header, read after the pages because read_score
  // needs their number to find where the false sends start.
  for (size_t k = 0; k < h.run.settings; ++k) {
    run.scores.emplace_back();
    if (!in->next("score", error)) return false;
    if (!read_score(in->rest(), run.truth.pages.size(), &run.scores.back()))
      return in->fail("not a score of its " + std::to_string(run.truth.pages.size()) + " pages",
                      error);
  }
  // When the header says there are no records, a "times" line is left unread, and parse_partial
  // refuses it where it expects another clip or the end.
  return !h.records || read_records(in, h.run.settings, &run, error);
}

}  // namespace

std::string tool_version() { return QM_VERSION_STRING; }

uint64_t content_hash(const char* data, size_t size) {
  uint64_t h = 14695981039346656037ull;
  // The cast to uint8_t matters: where char is signed, a byte from 0x80 up would be sign-extended
  // and flip the upper bits of h too, giving another hash on another platform. An empty file
  // hashes to the starting value.
  for (size_t i = 0; i < size; ++i) h = (h ^ uint8_t(data[i])) * 1099511628211ull;
  return h;
}

std::string partial_text(const PartialHeader& header, const Corpus& corpus,
                         const std::vector<ClipRun>& runs) {
  std::string text = header_text(header);
  // A clip's index is its distance from the start of corpus.clips, so a run pointing at a copy of
  // its clip would give a meaningless number. The third clip is at distance 2 and is written as 3.
  for (const ClipRun& run : runs)
    text += clip_text(size_t(run.clip - corpus.clips.data()), run, header.records);
  return text + "end\n";
}

bool parse_partial(const char* text, size_t size, PartialHeader* header,
                   std::vector<PartialClip>* clips, std::string* error) {
  Lines in(text, size);
  const std::string first = kFirstLine + std::to_string(kPartialForm);
  // Tested by prefix first, so that a partial of another form gets its own message below instead
  // of being called no partial at all.
  if (!in.next() || in.line().rfind(kFirstLine, 0) != 0)
    return *error = "not a partial result of md-replay --shard", false;
  if (in.line() != first)
    return *error = "a partial result of another form (\"" + in.line().substr(0, 40) +
                    "\"; this md-replay reads \"" + first + "\")",
           false;
  PartialHeader h;
  if (!read_header(&in, &h, error)) return false;
  // Header and clips are gathered in locals and handed over only after the end line has been
  // checked.
  std::vector<PartialClip> c;
  while (in.peek("clip")) {
    c.emplace_back();
    if (!read_clip(&in, h, &c.back(), error)) return false;
  }
  if (!in.next("end", error)) return false;
  // Any line after "end" is refused, an empty one too, which catches two files run together.
  if (in.next()) return in.fail("more after the end", error);
  *header = h;
  *clips = std::move(c);
  return true;
}

}  // namespace qm_tools
