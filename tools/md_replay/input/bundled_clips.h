// The clips md-replay carries, by name: "sample" (input/sample_clip.h) and
// "hard" (input/hard_clip.h). Each comes with the pages it shows at rest,
// written out as a truth file (truth/truth.h) from the same script that paints it.
#ifndef QM_TOOLS_INPUT_BUNDLED_CLIPS_H_
#define QM_TOOLS_INPUT_BUNDLED_CLIPS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "input/clip_page.h"

namespace qm_tools {

struct BundledClip {
  const char* name;   // as --clip spells it
  const char* title;  // as messages name the input
  std::vector<uint8_t> (*y4m)();
  std::vector<ClipPage> pages;
};

// Every bundled clip, in the order the help names them.
const std::vector<BundledClip>& bundled_clips();

// nullptr for an unknown name.
const BundledClip* find_bundled_clip(const std::string& name);
// "sample or hard"
std::string bundled_clip_names();

// The clip's pages as a truth file: a comment, then one frame range a line.
std::string clip_truth_text(const BundledClip& clip);

// Where --write-sample FILE puts the truth file: FILE with its ".y4m"
// replaced by ".truth" (or ".truth" appended).
std::string truth_path_beside(const std::string& clip_path);

}  // namespace qm_tools

#endif  // QM_TOOLS_INPUT_BUNDLED_CLIPS_H_
