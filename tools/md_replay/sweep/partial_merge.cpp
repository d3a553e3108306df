// The shards' partial results checked against the first one given and
// against each other, then their clips put in the corpus's order.
#include "sweep/partial_merge.h"

#include <map>
#include <utility>

namespace qm_tools {
namespace {

// A word of the run as a message shows it, on its one line.
std::string shown(const std::string& word) {
  std::string text = "\"";
  for (char c : word) text += c == '\n' ? std::string("\\n") : std::string(1, c);
  return text + "\"";
}

// The first word in which b's command line differs from a's.
std::string other_flags(const PartialFile& a, const PartialFile& b) {
  const std::vector<std::string>&x = a.header.run.args, &y = b.header.run.args;
  size_t i = 0;
  while (i < x.size() && i < y.size() && x[i] == y[i]) ++i;
  auto word = [](const std::vector<std::string>& w, size_t i) {
    return i < w.size() ? shown(w[i]) : std::string("nothing");
  };
  return "other flags (" + word(y, i) + " where " + a.name + " has " + word(x, i) + ")";
}

// What makes b's run another than a's, or "".
std::string other_run(const PartialFile& a, const PartialFile& b) {
  const PartialHeader &x = a.header, &y = b.header;
  if (y.run.corpus != x.run.corpus)
    return "the corpus " + shown(y.run.corpus) + ", not " + shown(x.run.corpus);
  if (y.run.corpus_hash != x.run.corpus_hash) return "the corpus file's content differs";
  if (y.run.args != x.run.args) return other_flags(a, b);
  if (y.run.clips != x.run.clips || y.run.settings != x.run.settings)
    return std::to_string(y.run.clips) + " clips under " + std::to_string(y.run.settings) +
           " settings, not " + std::to_string(x.run.clips) + " under " +
           std::to_string(x.run.settings);
  if (y.shard.n != x.shard.n)
    return "of " + std::to_string(y.shard.n) + (y.shard.n == 1 ? " shard" : " shards") + ", not " +
           std::to_string(x.shard.n);
  return "";
}

std::string shard_text(Shard s) { return std::to_string(s.k) + " of " + std::to_string(s.n); }

// The clips a partial holds are its shard's, each once and in order.
bool holds_its_clips(const PartialFile& p) {
  const Shard s = p.header.shard;
  size_t expected = 0;
  for (size_t i = s.k - 1; i < p.header.run.clips; i += s.n) {
    if (expected >= p.clips.size() || p.clips[expected].index != i) return false;
    ++expected;
  }
  return expected == p.clips.size();
}

// Each partial against the tool and the first partial, and each shard once.
bool check_partials(const std::vector<PartialFile>& partials, const std::string& tool,
                    std::string* file, std::string* error) {
  std::map<size_t, const PartialFile*> shards;
  for (const PartialFile& p : partials) {
    *file = p.name;
    const PartialFile& first = partials.front();
    if (p.header.run.tool != tool)
      return *error = "written by md-replay " + p.header.run.tool + ", this is md-replay " + tool,
             false;
    const std::string other = other_run(first, p);
    if (!other.empty()) return *error = "not of the run of " + first.name + ": " + other, false;
    const auto seen = shards.emplace(p.header.shard.k, &p);
    if (!seen.second)
      return *error = "shard " + shard_text(p.header.shard) + " a second time (first in " +
                      seen.first->second->name + ")",
             false;
    if (!holds_its_clips(p))
      return *error = "its clips are not those of shard " + shard_text(p.header.shard), false;
  }
  const size_t n = partials.front().header.shard.n;
  for (size_t k = 1; k <= n; ++k) {
    if (shards.count(k)) continue;
    *file = "";
    return *error = "shard " + shard_text({k, n}) + " is missing (" +
                    std::to_string(shards.size()) + " of " + std::to_string(n) + " given)",
           false;
  }
  return true;
}

}  // namespace

bool merge_partials(std::vector<PartialFile>* partials, const std::string& tool, MergedRun* merged,
                    std::string* file, std::string* error) {
  if (partials->empty()) return *file = "", *error = "no partial results", false;
  if (!check_partials(*partials, tool, file, error)) return false;
  const PartialRun& run = partials->front().header.run;
  merged->run = run;
  merged->corpus.clips.resize(run.clips);
  merged->clips.resize(run.clips);
  for (PartialFile& p : *partials) {
    for (PartialClip& c : p.clips) {
      merged->corpus.clips[c.index] = std::move(c.clip);
      merged->clips[c.index] = std::move(c.run);
    }
  }
  for (size_t i = 0; i < run.clips; ++i) merged->clips[i].clip = &merged->corpus.clips[i];
  return true;
}

}  // namespace qm_tools
