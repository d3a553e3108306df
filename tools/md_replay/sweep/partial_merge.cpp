// The shards' partial results checked against the first one given and
// against each other, then their clips put in the corpus's order.
#include "sweep/partial_merge.h"

#include <map>
#include <utility>

namespace qm_tools {
namespace {

std::string joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& w : words) text += (text.empty() ? "" : " ") + w;
  return text.size() > 200 ? text.substr(0, 200) + "..." : text;
}

// What makes b's run another than a's, or "".
std::string other_run(const PartialHeader& a, const PartialHeader& b) {
  if (b.run.corpus != a.run.corpus) return "the corpus " + b.run.corpus + ", not " + a.run.corpus;
  if (b.run.corpus_hash != a.run.corpus_hash) return "the corpus file's content differs";
  if (b.run.args != a.run.args)
    return "other flags (" + joined(b.run.args) + ", not " + joined(a.run.args) + ")";
  if (b.run.clips != a.run.clips || b.run.settings != a.run.settings)
    return std::to_string(b.run.clips) + " clips under " + std::to_string(b.run.settings) +
           " settings, not " + std::to_string(a.run.clips) + " under " +
           std::to_string(a.run.settings);
  if (b.shard.n != a.shard.n)
    return "of " + std::to_string(b.shard.n) + " shards, not " + std::to_string(a.shard.n);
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
    const std::string other = other_run(first.header, p.header);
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
