// A clip on disk: NAME.y4m (the frames), NAME.times (one millisecond
// timestamp a line, as md-replay --timestamps reads them), NAME.truth (one
// frame range a page, as md-replay --truth reads them, with comments saying
// what each page is), and the corpus file listing the clips of a set.
#ifndef QM_TOOLS_CLIPS_CLIP_FILES_H_
#define QM_TOOLS_CLIPS_CLIP_FILES_H_

#include <string>
#include <vector>

#include "clip_render.h"

namespace qm_clips {

std::string times_text(const ClipResult& clip);
std::string truth_text(const ClipSetup& setup, const ClipResult& clip);
// "NAME.y4m NAME.truth NAME.times" a line, after a comment and, when not
// empty, a second one saying what the set was drawn from.
std::string corpus_text(const std::vector<ClipSetup>& clips, const std::string& drawn_from = "");

// Renders the clip into dir (which must exist). False with a message naming
// the file that could not be written.
bool write_clip(const ClipSetup& setup, const std::vector<Grey>& sources, const std::string& dir,
                ClipResult* result, std::string* error);
bool write_text(const std::string& path, const std::string& text, std::string* error);

}  // namespace qm_clips

#endif  // QM_TOOLS_CLIPS_CLIP_FILES_H_
