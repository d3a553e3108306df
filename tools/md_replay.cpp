// md-replay: recorded camera frames through the detector's entry points,
// frame by frame. This file is the program's flow: open the input, its
// timing and the outputs, set up the record, replay every frame, report.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "exit_status.h"
#include "frame_source.h"
#include "html_index.h"
#include "options.h"
#include "replay.h"
#include "report_files.h"
#include "run_description.h"
#include "sample_clip.h"
#include "send_log.h"

namespace qm_tools {
namespace {

// Appends to text in 64 KiB pieces and leaves what it already holds. An empty file succeeds and
// adds nothing; when a read fails midway, the bytes read so far stay in text and the return value
// is false.
bool read_whole_file(const std::string& path, std::vector<char>* text, std::string* error) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return *error = errno_text("cannot open"), false;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text->insert(text->end(), buf, buf + n);
  const bool failed = std::ferror(f);
  // The message is built before fclose, which may itself change errno.
  if (failed) *error = errno_text("cannot read");
  std::fclose(f);
  return !failed;
}

// Everything one run holds: where frames come from, where results go.
struct Run {
  Options opt;
  std::string name;  // the input as messages name it
  // Stays null for the sample clip and for standard input, so run_tool closes just what open_input
  // opened.
  FILE* file = nullptr;
  // The sample clip's bytes. The input is made from a pointer into this vector, so it must not
  // change while frames are still being read.
  std::vector<uint8_t> sample;
  FrameSource source;
  std::vector<int64_t> timestamps;
  FrameLog log;
  ReplaySettings settings;
  std::vector<FrameRecord> frames;
  std::vector<SendRecord> sends;
  std::vector<StagePictures> stages;
  std::vector<std::string> described;
};

// Each branch sets run->name before anything can fail, because the messages here and in later
// steps name the input by it.
int open_input(Run* run) {
  const Options& o = run->opt;
  ByteInput in;
  if (o.input.empty()) {
    run->name = "sample clip";
    run->sample = sample_clip_y4m();
    in = memory_input(run->sample.data(), run->sample.size());
  } else if (o.input == "-") {
    run->name = "standard input";
    in = stream_input(stdin);
  } else {
    run->name = o.input;
    run->file = std::fopen(o.input.c_str(), "rb");
    if (!run->file) return fail(run->name, errno_text("cannot open"), kExitInput);
    in = stream_input(run->file);
  }
  std::string error;
  const bool ok = o.raw ? open_raw(in, o.format, o.width, o.height, &run->source, &error)
                        : open_y4m(in, &run->source, &error);
  if (!ok) {
    // An input taken for Y4M that fails on the signature may be headerless raw frames, so the
    // message also names the flags for those. With o.raw set the user has already said so.
    if (!o.raw && error.find("YUV4MPEG2") != std::string::npos)
      error += "; for raw frames give --format and --size";
    return fail(run->name, error, kExitInput);
  }
  return 0;
}

// Runs after open_input, which fills in the source's own rate, so that --fps can replace it. With
// --timestamps the rate is not checked, and an input without one is accepted.
int open_timing(Run* run) {
  const Options& o = run->opt;
  if (o.have_fps) run->source.rate = o.fps;
  if (!o.timestamps.empty()) {
    std::vector<char> text;
    std::string error;
    if (!read_whole_file(o.timestamps, &text, &error) ||
        !parse_timestamps(text.data(), text.size(), &run->timestamps, &error))
      return fail(o.timestamps, error, kExitInput);
    return 0;
  }
  if (run->source.rate.num <= 0)
    return fail(run->name, "no frame rate (F tag); give --fps or --timestamps", kExitInput);
  return 0;
}

int open_outputs(Run* run) {
  const Options& o = run->opt;
  // The report directory first: the log may be meant to go inside it.
  if (!o.out.empty()) {
    if (int rc = make_report_dirs(o.out, o.stages)) return rc;
  }
  if (!o.log.empty() && !run->log.open(o.log))
    return fail(o.log, errno_text("cannot write"), kExitInput);
  return 0;
}

// Without an initialisation flag the record keeps the library's static defaults. Explicit
// thresholds and the two modes are not part of the record: they travel beside it in the settings
// for replay_frame.
void set_up_detector(Run* run) {
  const Options& o = run->opt;
  ReplaySettings& s = run->settings;
  s.initial = QM_MOTION_STATIC_DEFAULTS;
  if (o.initialise) {
    initMotionDetection(&s.initial, o.min_thr, o.max_thr, o.min_thr_wait, o.dst_height, o.crop_rate,
                        o.send_wait, o.compare_interval, o.start_time);
  }
  s.explicit_thresholds = o.explicit_thresholds;
  s.min_thr = o.thresholds_min;
  s.max_thr = o.thresholds_max;
  s.ocr_flag = o.ocr;
  s.finger_flag = o.finger;
}

// Needs set_up_detector first, since the description covers the initial record. The lines are kept
// as well as printed, because finish puts them on the report page.
void describe(Run* run) {
  run->described = describe_run(run->opt, run->name, run->source, run->settings.initial);
  for (const std::string& line : run->described) std::printf("%s\n", line.c_str());
}

// A send: its picture in the report (when there is one), then its line.
int note_send(Run* run, const FrameRecord& r, const std::vector<uint8_t>& frame) {
  const FrameSource& src = run->source;
  const bool halved = !run->opt.ocr;
  SendRecord s;
  s.index = r.index;
  s.time_ms = r.time_ms;
  s.shape = sent_shape(src.format, src.width, src.height, halved);
  if (!run->opt.out.empty()) {
    // A picture that cannot be written ends the send here, before it is printed or added to
    // run->sends, so the summary does not count it.
    if (int rc = write_send_picture(run->opt.out, src, halved, frame, &s)) return rc;
  }
  s.what = send_text(src.format, s.shape, halved);
  print_send(s);
  run->sends.push_back(s);
  return 0;
}

// A line on a terminal's standard error while a long input is read.
struct Progress {
  // Off when standard error goes to a file or a pipe, where carriage returns would only clutter
  // the text.
  bool on = isatty(STDERR_FILENO);
  std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
  bool shown = false;
  void update(int64_t frames, int64_t time_ms) {
    if (!on) return;
    const auto now = std::chrono::steady_clock::now();
    // At most five updates a second. The clock starts with the object, so a replay that ends
    // within 200 ms shows no progress line.
    if (now - last < std::chrono::milliseconds(200)) return;
    last = now;
    shown = true;
    std::fprintf(stderr, "\rmd-replay: frame %lld (%.1f s)   ", static_cast<long long>(frames),
                 double(time_ms) / 1000.0);
  }
  void clear() {
    if (shown) std::fprintf(stderr, "\r%60s\r", "");
  }
};

// Frame i's time: from --timestamps, else from the frame rate.
int frame_time(const Run& run, int64_t i, int64_t* time_ms) {
  // Index i counts from 0. A timestamps file of 3 values serves frames 0 to 2, and frame 3 is an
  // error; without the file, frame 1 at 25 frames a second falls at 40 ms.
  if (run.opt.timestamps.empty()) {
    *time_ms = frame_time_ms(run.source.rate, i);
    return 0;
  }
  if (size_t(i) >= run.timestamps.size())
    return fail(
        run.opt.timestamps,
        "has " + std::to_string(run.timestamps.size()) + " values, the input has more frames",
        kExitInput);
  *time_ms = run.timestamps[size_t(i)];
  return 0;
}

// One replayed frame: kept, logged, and its send and stages written out.
int note_frame(Run* run, const FrameRecord& r, const std::vector<uint8_t>& frame,
               const StageImages* stages) {
  // The record is kept before any output is tried, so a frame whose picture or stage image fails
  // to write still appears in the summary and the report.
  run->frames.push_back(r);
  if (run->log.is_open()) run->log.write_row(r);
  if (r.sent) {
    if (int rc = note_send(run, r, frame)) return rc;
  }
  if (stages && r.accepted) return write_stage_pictures(run->opt.out, r, *stages, &run->stages);
  return 0;
}

// Replays every frame; returns 0, or the exit code of the first failure.
int replay_all(Run* run) {
  // The replay works on a copy, so settings.initial keeps its starting values for finish to read
  // afterwards.
  MotionDetection md = run->settings.initial;
  std::vector<uint8_t> frame;
  StageImages stages;
  StageImages* want_stages = run->opt.stages ? &stages : nullptr;
  Progress progress;
  int rc = 0;
  for (int64_t i = 0; rc == 0; ++i) {
    std::string error;
    const ReadStatus st = read_frame(&run->source, &frame, &error);
    if (st == ReadStatus::kEnd) break;
    if (st == ReadStatus::kError) {
      rc = fail(run->name, error, kExitInput);
      break;
    }
    int64_t time_ms = 0;
    // The time is looked up only once a frame has been read. A timestamps file with exactly one
    // value a frame therefore ends cleanly at kEnd, not with a complaint about a missing value.
    if ((rc = frame_time(*run, i, &time_ms)) != 0) break;
    const FrameRecord r =
        replay_frame(&md, run->settings, run->source, &frame, i, time_ms, want_stages);
    // Must come before the next turn of the loop, which reuses both frame and stages. The frame
    // passed on is the buffer replay_frame has just worked on.
    rc = note_frame(run, r, frame, want_stages);
    progress.update(i + 1, time_ms);
  }
  progress.clear();
  // Reached after a failure too, since the loop is left by break or by its condition and never by
  // return.
  cvFreeImageQM(md.frame1);
  // Only raw input is refused for having no frames; a Y4M stream with a header and nothing after
  // it ends with status 0 and a summary of zeros.
  if (rc == 0 && run->frames.empty() && run->source.frames_read == 0 && !run->source.y4m)
    rc = fail(run->name, "empty input: no frames", kExitInput);
  return rc;
}

// "80 frames, 80 accepted, 2 sent"
std::string summary_line(const Run& run) {
  size_t accepted = 0;
  for (const FrameRecord& r : run.frames) accepted += r.accepted;
  return std::to_string(run.frames.size()) + " frames, " + std::to_string(accepted) +
         " accepted, " + std::to_string(run.sends.size()) + " sent";
}

// The summary line, the log closed, then the report's pages.
int finish(Run* run) {
  const Options& o = run->opt;
  const std::string summary = summary_line(*run);
  std::printf("%s\n", summary.c_str());
  // Buffered rows may reach the disk only at the close, so a full disk can show up here first. The
  // report pages are then not written.
  if (run->log.is_open() && !run->log.close())
    return fail(o.log, errno_text("cannot write"), kExitInput);
  if (o.out.empty()) return 0;
  const ReportPage page{run->name,      run->described, summary,
                        "timeline.svg", run->sends,     run->stages};
  return write_report_pages(o.out, run->frames, run->settings.initial.send_state, page);
}

int write_sample(const std::string& path) {
  const std::vector<uint8_t> clip = sample_clip_y4m();
  FILE* f = path == "-" ? stdout : std::fopen(path.c_str(), "wb");
  if (!f) return fail(path, errno_text("cannot write"), kExitInput);
  const bool ok = std::fwrite(clip.data(), 1, clip.size(), f) == clip.size();
  // The close or flush stands first in the condition so that it runs even after a short write.
  // Standard output is flushed, not closed, as it belongs to the process.
  if ((f != stdout ? std::fclose(f) : std::fflush(f)) != 0 || !ok)
    return fail(path, errno_text("cannot write"), kExitInput);
  return 0;
}

// Opens everything, replays, reports; what was replayed before a bad frame
// is still reported.
int replay_run(Run* run) {
  int rc = open_input(run);
  if (rc == 0) rc = open_timing(run);
  if (rc == 0) rc = open_outputs(run);
  if (rc != 0) return rc;
  set_up_detector(run);
  describe(run);
  rc = replay_all(run);
  const int report_rc = finish(run);
  // A replay failure outranks a report failure, as it came first; finish has printed its own
  // message either way.
  return rc != 0 ? rc : report_rc;
}

int run_tool(int argc, char** argv) {
  Run run;
  std::string error;
  if (!parse_options(argc, argv, &run.opt, &error)) {
    std::fprintf(stderr, "md-replay: %s\n", error.c_str());
    return kExitUsage;
  }
  if (run.opt.help) {
    std::fputs(usage_text().c_str(), stdout);
    return 0;
  }
  if (!run.opt.write_sample.empty()) return write_sample(run.opt.write_sample);
  const int rc = replay_run(&run);
  // The early returns of replay_run end up here as well, so the input file is closed in this one
  // place.
  if (run.file) std::fclose(run.file);
  return rc;
}

}  // namespace
}  // namespace qm_tools

int main(int argc, char** argv) { return qm_tools::run_tool(argc, argv); }
