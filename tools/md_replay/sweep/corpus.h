// A corpus: a set of clips, each with its marked pages, that md-replay
// replays one after the other to score settings over all of them at once.
//
// The corpus file: one clip a line, its fields separated by blanks or tabs,
//   CLIP TRUTH [TIMESTAMPS]
// the clip (Y4M), its truth file (truth/truth.h) and, when given, its timestamps
// file (one millisecond value a line). Paths not starting with '/' are taken
// from the corpus file's folder. '#' starts a comment; blank lines are
// skipped. A clip is named `<condition>-...` (lamp-01.y4m, shake-desk.y4m):
// the condition is its file name without the extension up to the first
// '-' (all of it without one), and the scores are summed by condition too.
#ifndef QM_TOOLS_SWEEP_CORPUS_H_
#define QM_TOOLS_SWEEP_CORPUS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "input/frame_source.h"
#include "replay/replay.h"
#include "truth/truth.h"

namespace qm_tools {

struct CorpusClip {
  int line = 0;      // in the corpus file, from 1
  std::string name;  // the clip as the file writes it ("lamp-01.y4m")
  std::string clip;  // the paths, resolved
  std::string truth;
  std::string timestamps;  // or ""
  std::string condition;   // "lamp"
};

struct Corpus {
  std::vector<CorpusClip> clips;  // in the file's order
};

// A shard of a corpus, shard k of n (k from 1 to n): the clips whose index
// i (from 0, in the file's order) leaves k - 1 when divided by n, whole
// clips dealt out in turn, so that each shard holds a like share of every
// part of the file and a shard of more shards than clips may hold none.
struct Shard {
  size_t k = 1, n = 1;
};
bool in_shard(size_t clip, Shard shard);

// What a corpus run keeps of each clip once its frames are replayed under
// every setting: all that the printout, the results and the report are
// made of. A merge of partial results (sweep/partial_result.h) fills the
// same record from a shard's file.
struct ClipRun {
  const CorpusClip* clip = nullptr;
  size_t frames = 0;
  std::vector<int64_t> times;  // every frame's, by index; with records only, after a merge
  Truth truth;
  std::vector<TruthScore> scores;                 // by setting
  std::vector<std::vector<FrameRecord>> records;  // by setting, when kept
  // Its lines in the run's description ("desk-01.mp4: rotation 90"), in
  // the order they were printed.
  std::vector<std::string> notes;
  // Its frames as an app's call passes them, for the shipping lines.
  PixelFormat format = PixelFormat::kNv21;
  int width = 0, height = 0;
};

// Reads a corpus file's text, its relative paths taken from folder ("" for
// the current one); false with "line N: ..." in *error for a line that does
// not have two or three fields, and "no clips" for a file without any.
bool parse_corpus(const char* text, size_t size, const std::string& folder, Corpus* corpus,
                  std::string* error);

// The folder a file's relative paths are taken from: "a/b" for "a/b/c.txt",
// "" for "c.txt".
std::string folder_of(const std::string& path);

// "lamp" for "x/lamp-01.y4m", "plain" for "plain.y4m".
std::string condition_of(const std::string& clip);

// The clips of each condition, the conditions in the order they first come.
struct ConditionGroup {
  std::string condition;
  std::vector<size_t> clips;  // indices into the corpus's clips
};
std::vector<ConditionGroup> group_by_condition(const Corpus& corpus);

// The scores of several replays together: the counts summed, the pages one
// after the other, the median and worst delay over every caught page.
TruthScore sum_scores(const std::vector<const TruthScore*>& scores);

}  // namespace qm_tools

#endif  // QM_TOOLS_SWEEP_CORPUS_H_
