// A shard's partial result: what a corpus run over the clips of one shard
// found, as a text file, so that the files of all the shards merge into what
// one run over the whole corpus prints and writes, byte for byte. It holds
// facts, not totals: each page's first send and delay and each false send,
// from which the counts follow and the medians over any set of clips stay
// exact.
//
// The file, a line per item, its fields parted by single spaces:
//   md-replay partial 1              what it is, and the version of its form
//   tool VERSION                     the md-replay that wrote it
//   corpus PATH                      the corpus file, as the run was given it
//   corpus-fnv1a64 HEX               FNV-1a (64 bits) of that file's bytes
//   arg ARG                          each word of the run's command line in
//                                    order, the shard's own flags left out
//   shard K of N
//   clips COUNT                      in the whole corpus
//   settings COUNT
//   records 0|1                      whether per-frame records follow
// then, for each clip of the shard in the corpus's order:
//   clip INDEX LINE FRAMES NAME      INDEX from 1 in the corpus, LINE in its file
//   source FORMAT WIDTH HEIGHT       its frames, as an app's call passes them
//   note TEXT                        each of its lines in the run's description
//   page LINE FIRST LAST frames|ms   each marked page, in its truth file's order
//   score PAGE... false FRAME...     a line a setting, in setting order: a page
//                                    "c:SEND_INDEX:SEND_MS:DELAY_MS:DUPLICATES"
//                                    when caught, else "m", then the frames of
//                                    the false sends
// and with records, once the scores are written:
//   times MS...                      every frame's time, by index
//   records SETTING                  then a line a frame:
//   r ACCEPTED CHANGES STATE MIN_THR MAX_THR SENT      (the exact detector)
//   s ACCEPTED CHANGES STATE MIN_THR MAX_THR SENT STATE HELD CHANGED LIGHT
//     NOISE THRESHOLD SKIN PAGE_DIFFERENCE STILL_MS    (the steady detector)
// and last:
//   end
// PATH, ARG and TEXT write a backslash as "\\" and a newline as "\n"; a
// file without its end line was cut short.
#ifndef QM_TOOLS_SWEEP_PARTIAL_RESULT_H_
#define QM_TOOLS_SWEEP_PARTIAL_RESULT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sweep/corpus.h"

namespace qm_tools {

// The version of the form above that this md-replay writes and reads.
constexpr int kPartialForm = 1;

// What names the run: alike in the partial results of all its shards.
struct PartialRun {
  std::string tool;               // md-replay's version
  std::string corpus;             // the corpus file, as given
  uint64_t corpus_hash = 0;       // of its bytes
  std::vector<std::string> args;  // the run's command line, the shard's own flags left out
  size_t clips = 0;               // in the corpus
  size_t settings = 0;
};

struct PartialHeader {
  PartialRun run;
  Shard shard;
  bool records = false;
};

// A clip as a partial result holds it: its place in the corpus, its line
// there, and what its run found (run.clip left unset: it points at clip
// once the clip has its place).
struct PartialClip {
  size_t index = 0;  // in the corpus, from 0
  CorpusClip clip;   // its line, name and condition; no paths
  ClipRun run;
};

// md-replay's version, as a partial result names it: the library's, which
// the tool is built with.
std::string tool_version();

// FNV-1a, 64 bits: a file's identity among the files a run could be given.
uint64_t content_hash(const char* data, size_t size);

// The file of a shard's clips: runs (each run.clip pointing into
// corpus.clips), with their records when header.records is set.
std::string partial_text(const PartialHeader& header, const Corpus& corpus,
                         const std::vector<ClipRun>& runs);

// Reads a partial result; false with *error naming the line ("line 12:
// ...") or saying what the text is not.
bool parse_partial(const char* text, size_t size, PartialHeader* header,
                   std::vector<PartialClip>* clips, std::string* error);

}  // namespace qm_tools

#endif  // QM_TOOLS_SWEEP_PARTIAL_RESULT_H_
