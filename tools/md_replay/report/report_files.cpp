// Writes a replay's report files: PNG pictures as the frames come, the
// timeline and the index page at the end.
#include "report/report_files.h"

#include <cstdio>
#include <filesystem>

#include "base/exit_status.h"
#include "report/png_writer.h"
#include "report/steady_timeline_svg.h"
#include "report/timeline_svg.h"
#include "report/view.h"

namespace qm_tools {
namespace {

bool make_directory(const std::string& path, std::string* error) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  // Judged by what is there afterwards, not by the return value of create_directories, which is
  // false for a directory that already exists. With no error code set, something else holds the
  // name.
  if (!std::filesystem::is_directory(path)) {
    *error = ec ? "cannot create directory: " + ec.message() : "not a directory";
    return false;
  }
  return true;
}

bool write_text_file(const std::string& path, const std::string& text, std::string* error) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return *error = errno_text("cannot write"), false;
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // The file is closed first, whether or not the write was complete, so it is not leaked. Buffered
  // bytes may reach the disk only on closing, so a full disk can show up here first.
  if (std::fclose(f) != 0 || !ok) return *error = errno_text("cannot write"), false;
  return true;
}

int write_png_or_fail(const std::string& path, const ViewImage& v) {
  std::string error;
  if (v.width < 1) return 0;  // a halving of a 1-pixel side keeps nothing
  if (!write_png(path, v.width, v.height, v.channels, v.pixels.data(), &error))
    return fail(path, error, kExitInput);
  return 0;
}

// "PREFIX-NNNNNN.png", the frame's index in six digits or more.
std::string frame_file(const char* prefix, int64_t index) {
  char buf[64];
  // Padding makes the names sort in frame order up to 999999: 42 gives "frame-000042.png". Larger
  // indexes just grow longer.
  std::snprintf(buf, sizeof buf, "%s-%06lld.png", prefix, static_cast<long long>(index));
  return buf;
}

}  // namespace

int write_text_or_fail(const std::string& path, const std::string& text) {
  std::string error;
  if (!write_text_file(path, text, &error)) return fail(path, error, kExitInput);
  return 0;
}

int make_directory_or_fail(const std::string& dir) {
  std::string error;
  if (!make_directory(dir, &error)) return fail(dir, error, kExitInput);
  return 0;
}

// The sends folder is made for every report, the stages folder only on request. Directories that
// exist already are kept, along with the files in them.
int make_report_dirs(const std::string& dir, bool stages) {
  std::string error;
  if (!make_directory(dir, &error) || !make_directory(dir + "/sends", &error))
    return fail(dir, error, kExitInput);
  if (stages && !make_directory(dir + "/stages", &error))
    return fail(dir + "/stages", error, kExitInput);
  return 0;
}

int write_send_picture(const std::string& dir, const FrameSource& source, bool halved,
                       const std::vector<uint8_t>& frame, SendRecord* send) {
  // send->png is left as it was, and the index page shows a send with an empty path by its caption
  // alone.
  if (send->shape.width <= 0 || send->shape.height <= 0) return 0;
  // The path is relative to the index page; dir is put before it only for writing.
  send->png = "sends/" + frame_file("frame", send->index);
  const ViewImage v = view_sent_frame(source.format, frame.data(), int64_t(frame.size()),
                                      source.width, source.height, halved);
  return write_png_or_fail(dir + "/" + send->png, v);
}

int write_stage_pictures(const std::string& dir, const FrameRecord& frame,
                         const StageImages& stages, std::vector<StagePictures>* pictures) {
  if (stages.width < 1 || stages.height < 1) return 0;  // everything was cropped
  StagePictures p;
  p.frame = frame;
  p.working = "stages/" + frame_file("work", frame.index);
  p.mask = "stages/" + frame_file("mask", frame.index);
  const int w = stages.width, h = stages.height;
  // Any status other than 0 ends the work and is passed on. Both images are written as one grey
  // channel of the same size.
  if (int rc = write_png_or_fail(dir + "/" + p.working, {w, h, 1, stages.working})) return rc;
  if (int rc = write_png_or_fail(dir + "/" + p.mask, {w, h, 1, stages.mask})) return rc;
  // Recorded only after both files are written, so a frame listed on the page has its working
  // image and its mask.
  pictures->push_back(p);
  return 0;
}

int write_report_pages(const std::string& dir, const std::vector<FrameRecord>& frames,
                       const ReplaySettings& settings, const ReportPage& page,
                       const std::vector<MarkedSpan>& marked) {
  const std::string svg = replay_timeline_svg(frames, settings, page.title, marked);
  // The picture goes first because the index page refers to it; page.timeline has to name this
  // same file. The path is printed only once both are written.
  if (int rc = write_text_or_fail(dir + "/timeline.svg", svg)) return rc;
  if (int rc = write_text_or_fail(dir + "/index.html", index_html(page))) return rc;
  std::printf("report: %s/index.html\n", dir.c_str());
  return 0;
}

}  // namespace qm_tools
