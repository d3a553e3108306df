/*
 * Writes a bundled clip's Y4M bytes to a file or standard output, then, for a file, its marked
 * pages beside it.
 */
#include "modes/write_sample.h"

#include <cstdio>
#include <string>
#include <vector>

#include "base/exit_status.h"
#include "input/bundled_clips.h"

namespace qm_tools {
namespace {

// The bytes into path, "-" standard output.
int write_file(const std::string& path, const void* bytes, size_t size) {
  FILE* f = path == "-" ? stdout : std::fopen(path.c_str(), "wb");
  if (!f) return fail(path, errno_text("cannot write"), kExitInput);
  const bool ok = std::fwrite(bytes, 1, size, f) == size;
  // The close or flush comes first in the test, so the file is closed even after a short write,
  // and an error in buffered bytes is caught.
  if ((f != stdout ? std::fclose(f) : std::fflush(f)) != 0 || !ok)
    return fail(path, errno_text("cannot write"), kExitInput);
  return 0;
}

}  // namespace

int write_sample(const Options& o) {
  const BundledClip& clip = *find_bundled_clip(o.clip);
  const std::vector<uint8_t> bytes = clip.y4m();
  if (int rc = write_file(o.write_sample, bytes.data(), bytes.size())) return rc;
  // Standard output has no path to put the marked pages beside.
  if (o.write_sample == "-") return 0;
  const std::string truth = clip_truth_text(clip);
  return write_file(truth_path_beside(o.write_sample), truth.data(), truth.size());
}

}  // namespace qm_tools
