/*
 * Writes a clip to disk as a video with two text files beside it, and builds those texts and a
 * list of clips. write_clip() streams the video while render_clip() runs, then formats the
 * timestamps and page ranges from the result, so rendering has to come first. Failures return
 * false with a message in *error.
 */
#include "clip_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace qm_clips {

std::string times_text(const ClipResult& clip) {
  std::string s;
  for (const FrameTime& f : clip.frames) s += std::to_string(f.ms) + "\n";
  return s;
}

// pages, page_images and plan.page_notes are read by the same index, so the last two need an entry
// for each page. Pages count from 1 but images from 0: a first page with page_images 4 reads "page
// 1: images 4 and 5".
std::string truth_text(const ClipSetup& setup, const ClipResult& clip) {
  const double seconds = clip.frames.empty() ? 0 : clip.frames.back().ms / 1000.0;
  char head[512];
  std::snprintf(head, sizeof head,
                "# %s: %s\n# %dx%d at %d fps, %zu frames over %.1f s (timestamps in %s.times)\n"
                "# A page: from the first frame with the leaf flat and no hand in view to the\n"
                "# frame before the next turn's hand comes into view. Frames from 0; images:\n"
                "# the page files in name order, from 0.\n",
                setup.name().c_str(), setup.what.c_str(), setup.width, setup.height, setup.fps,
                clip.frames.size(), seconds, setup.name().c_str());
  std::string s = head;
  for (size_t k = 0; k < clip.pages.size(); ++k) {
    const PageRange& p = clip.pages[k];
    s += std::to_string(p.first) + "-" + std::to_string(p.last) + "  # page " +
         std::to_string(k + 1) + ": images " + std::to_string(clip.page_images[k]) + " and " +
         std::to_string(clip.page_images[k] + 1) + clip.plan.page_notes[k] + "\n";
  }
  return s;
}

std::string corpus_text(const std::vector<ClipSetup>& clips, const std::string& drawn_from) {
  std::string s = "# Clips written by md-clips: video, truth, timestamps\n";
  if (!drawn_from.empty()) s += "# " + drawn_from + "\n";
  for (const ClipSetup& c : clips) {
    const std::string n = c.name();
    s += n + ".y4m " + n + ".truth " + n + ".times\n";
  }
  return s;
}

bool write_text(const std::string& path, const std::string& text, std::string* error) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size()) {
    *error = path + ": " + std::strerror(errno);
    if (f) std::fclose(f);
    return false;
  }
  // Buffered data may reach the disk only now, so a full disk can show up here first.
  if (std::fclose(f) != 0) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool write_clip(const ClipSetup& setup, const std::vector<Grey>& sources, const std::string& dir,
                ClipResult* result, std::string* error) {
  const std::string base = dir + "/" + setup.name();
  const std::string video = base + ".y4m";
  FILE* f = std::fopen(video.c_str(), "wb");
  if (!f) {
    *error = video + ": " + std::strerror(errno);
    return false;
  }
  const bool ok = render_clip(
      setup, sources,
      [f](const uint8_t* data, size_t size) { return std::fwrite(data, 1, size, f) == size; },
      result, error);
  // Closed before ok is looked at, so the file is released whether or not rendering worked.
  const bool closed = std::fclose(f) == 0;
  if (!ok) {
    // This wording has to match render_clip()'s message exactly, or the path and the system's
    // reason are not filled in.
    if (*error == "cannot write the clip") *error = video + ": " + std::strerror(errno);
    return false;
  }
  if (!closed) {
    *error = video + ": " + std::strerror(errno);
    return false;
  }
  // The truth file is not attempted if the timestamps fail.
  return write_text(base + ".times", times_text(*result), error) &&
         write_text(base + ".truth", truth_text(setup, *result), error);
}

}  // namespace qm_clips
