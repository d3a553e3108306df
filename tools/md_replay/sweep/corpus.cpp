// The corpus file's grammar and the scores of a set of clips together.
#include "sweep/corpus.h"

#include <algorithm>
#include <cstdint>

namespace qm_tools {
namespace {

// The carriage return counts as blank so that files with CRLF line ends parse the same.
bool blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// A line's fields, its comment left out.
std::vector<std::string> fields_of(std::string line) {
  // A '#' cuts the line wherever it stands, even inside a word, so a path in a corpus file cannot
  // contain one.
  line = line.substr(0, line.find('#'));
  std::vector<std::string> fields;
  for (size_t i = 0; i < line.size();) {
    if (blank(line[i])) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < line.size() && !blank(line[end])) ++end;
    fields.push_back(line.substr(i, end - i));
    i = end;
  }
  return fields;
}

std::string resolved(const std::string& folder, const std::string& path) {
  // Reads path[0], which relies on fields_of yielding no empty fields.
  if (folder.empty() || path[0] == '/') return path;
  return folder + "/" + path;
}

}  // namespace

std::string folder_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string condition_of(const std::string& clip) {
  const size_t slash = clip.rfind('/');
  std::string stem = slash == std::string::npos ? clip : clip.substr(slash + 1);
  const size_t dot = stem.rfind('.');
  // A leading dot is not taken for an extension, so ".lamp" stays whole. The extension goes before
  // the cut at '-', which makes "plain.y4m-old" give "plain".
  if (dot != std::string::npos && dot > 0) stem = stem.substr(0, dot);
  return stem.substr(0, stem.find('-'));
}

bool parse_corpus(const char* text, size_t size, const std::string& folder, Corpus* corpus,
                  std::string* error) {
  // Clips are gathered in a local corpus and handed over only at the end, so a failure leaves
  // *corpus as it was.
  Corpus c;
  int number = 0;
  for (size_t start = 0; start < size;) {
    size_t end = start;
    while (end < size && text[end] != '\n') ++end;
    const std::string line(text + start, end - start);
    start = end + 1;
    // Counted before blank and comment lines are skipped, so that messages give the line's place
    // in the file.
    ++number;
    // Looks at the whole line, so a NUL inside a comment is refused as well.
    if (line.find('\0') != std::string::npos)
      return *error = "line " + std::to_string(number) + ": holds a NUL byte", false;
    const std::vector<std::string> f = fields_of(line);
    if (f.empty()) continue;
    if (f.size() > 3 || f.size() < 2) {
      std::string shown = line.substr(0, line.find('#'));
      while (!shown.empty() && blank(shown.back())) shown.pop_back();
      *error = "line " + std::to_string(number) + ": \"" + shown.substr(0, 80) +
               "\" is not a clip: CLIP TRUTH [TIMESTAMPS]";
      return false;
    }
    CorpusClip clip;
    clip.line = number;
    clip.name = f[0];
    clip.clip = resolved(folder, f[0]);
    clip.truth = resolved(folder, f[1]);
    if (f.size() == 3) clip.timestamps = resolved(folder, f[2]);
    // Taken from the name as written; the folder has no say in it.
    clip.condition = condition_of(f[0]);
    c.clips.push_back(clip);
  }
  if (c.clips.empty()) return *error = "no clips: one a line, CLIP TRUTH [TIMESTAMPS]", false;
  *corpus = c;
  return true;
}

// Needs k and n of at least 1: n is a divisor, and k - 1 would wrap round at 0. Shard 2 of 3 holds
// clips 1, 4, 7 and so on.
bool in_shard(size_t clip, Shard shard) { return clip % shard.n == shard.k - 1; }

std::vector<ConditionGroup> group_by_condition(const Corpus& corpus) {
  std::vector<ConditionGroup> groups;
  for (size_t i = 0; i < corpus.clips.size(); ++i) {
    const std::string& c = corpus.clips[i].condition;
    auto at = std::find_if(groups.begin(), groups.end(),
                           [&](const ConditionGroup& g) { return g.condition == c; });
    // Inserting may move the groups in memory, so the iterator is taken anew from insert before it
    // is used.
    if (at == groups.end()) at = groups.insert(groups.end(), ConditionGroup{c, {}});
    at->clips.push_back(i);
  }
  return groups;
}

// The median cannot be had from the replays' own medians, so the delays of all caught pages are
// collected and sorted again. Delays of 100, 900, 200 and 300 give a median of (200 + 300) / 2 =
// 250 and a worst of 900.
TruthScore sum_scores(const std::vector<const TruthScore*>& scores) {
  TruthScore sum;
  std::vector<int64_t> delays;
  for (const TruthScore* s : scores) {
    sum.sends += s->sends;
    sum.caught += s->caught;
    sum.missed += s->missed;
    sum.duplicates += s->duplicates;
    sum.false_sends += s->false_sends;
    sum.pages.insert(sum.pages.end(), s->pages.begin(), s->pages.end());
    for (const PageScore& p : s->pages)
      if (p.caught) delays.push_back(p.delay_ms);
  }
  // With no page caught the delay fields keep their defaults; the middle and last elements exist
  // only when there is a delay.
  if (!delays.empty()) {
    std::sort(delays.begin(), delays.end());
    const size_t n = delays.size();
    sum.has_delay = true;
    sum.median_delay_ms =
        n % 2 ? double(delays[n / 2]) : (double(delays[n / 2 - 1]) + double(delays[n / 2])) / 2;
    sum.worst_delay_ms = delays.back();
  }
  return sum;
}

}  // namespace qm_tools
