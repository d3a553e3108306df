/*
 * Keeps the built-in clips in one static table, which the lookup by name and the joined name list
 * walk in order. The Y4M bytes are not made with the table: each entry holds a function that
 * paints its clip when called. The two text helpers at the end use only their arguments.
 */
#include "input/bundled_clips.h"

#include <iterator>

#include "input/hard_clip.h"
#include "input/sample_clip.h"

namespace qm_tools {

const std::vector<BundledClip>& bundled_clips() {
  static const std::vector<BundledClip> kClips = {
      {"sample", "sample clip", sample_clip_y4m,
       std::vector<ClipPage>(std::begin(kSamplePages), std::end(kSamplePages))},
      {"hard", "hard sample clip", hard_clip_y4m,
       std::vector<ClipPage>(std::begin(kHardPages), std::end(kHardPages))},
  };
  return kClips;
}

const BundledClip* find_bundled_clip(const std::string& name) {
  for (const BundledClip& c : bundled_clips())
    if (name == c.name) return &c;
  // A pointer returned above refers to an entry of the static table, so callers must not free it.
  return nullptr;
}

std::string bundled_clip_names() {
  std::string names;
  for (const BundledClip& c : bundled_clips())
    names += (names.empty() ? "" : " or ") + std::string(c.name);
  return names;
}

std::string clip_truth_text(const BundledClip& clip) {
  std::string text = std::string("# md-replay --clip ") + clip.name +
                     ": the pages it shows at rest, one a line, each to be sent once\n"
                     "# FIRST-LAST frame numbers (from 0), inclusive\n";
  for (const ClipPage& p : clip.pages)
    text += std::to_string(p.first) + "-" + std::to_string(p.last) + "  # " + p.what + "\n";
  return text;
}

std::string truth_path_beside(const std::string& clip_path) {
  const std::string ext = ".y4m";
  // The length must exceed the extension's, so "a.y4m" gives "a.truth" but a bare ".y4m" gives
  // ".y4m.truth".
  const bool has_ext =
      clip_path.size() > ext.size() && clip_path.compare(clip_path.size() - 4, 4, ext) == 0;
  return (has_ext ? clip_path.substr(0, clip_path.size() - 4) : clip_path) + ".truth";
}

}  // namespace qm_tools
