// md-replay: recorded camera frames through the detector's entry points,
// frame by frame, with a summary, a CSV log and a browsable report.
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "frame_source.h"
#include "html_index.h"
#include "options.h"
#include "png_writer.h"
#include "replay.h"
#include "sample_clip.h"
#include "timeline_svg.h"

namespace qm_tools {
namespace {

constexpr int kExitInput = 1;
constexpr int kExitUsage = 2;

int fail(const std::string& what, const std::string& problem, int code) {
  std::fprintf(stderr, "md-replay: %s: %s\n", what.c_str(), problem.c_str());
  return code;
}

std::string errno_text(const char* doing) {
  return std::string(doing) + ": " + std::strerror(errno);
}

bool read_whole_file(const std::string& path, std::vector<char>* text, std::string* error) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return *error = errno_text("cannot open"), false;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text->insert(text->end(), buf, buf + n);
  const bool failed = std::ferror(f);
  if (failed) *error = errno_text("cannot read");
  std::fclose(f);
  return !failed;
}

bool write_text_file(const std::string& path, const std::string& text, std::string* error) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return *error = errno_text("cannot write"), false;
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  if (std::fclose(f) != 0 || !ok) return *error = errno_text("cannot write"), false;
  return true;
}

bool make_directory(const std::string& path, std::string* error) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  if (!std::filesystem::is_directory(path)) {
    *error = ec ? "cannot create directory: " + ec.message() : "not a directory";
    return false;
  }
  return true;
}

std::string frame_file(const char* prefix, int64_t index) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s-%06lld.png", prefix, static_cast<long long>(index));
  return buf;
}

// Everything one run holds: where frames come from, where results go.
struct Run {
  Options opt;
  std::string name;  // the input as messages name it
  FILE* file = nullptr;
  std::vector<uint8_t> sample;
  FrameSource source;
  std::vector<int64_t> timestamps;
  FILE* log = nullptr;
  ReplaySettings settings;
  std::vector<FrameRecord> frames;
  std::vector<SendRecord> sends;
  std::vector<StagePictures> stages;
  std::vector<std::string> described;
};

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
    if (!o.raw && error.find("YUV4MPEG2") != std::string::npos)
      error += "; for raw frames give --format and --size";
    return fail(run->name, error, kExitInput);
  }
  return 0;
}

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
  std::string error;
  // The report directory first: the log may be meant to go inside it.
  if (!o.out.empty()) {
    if (!make_directory(o.out, &error) || !make_directory(o.out + "/sends", &error))
      return fail(o.out, error, kExitInput);
    if (o.stages && !make_directory(o.out + "/stages", &error))
      return fail(o.out + "/stages", error, kExitInput);
  }
  if (!o.log.empty()) {
    run->log = std::fopen(o.log.c_str(), "w");
    if (!run->log) return fail(o.log, errno_text("cannot write"), kExitInput);
    std::fputs("index,time_ms,accepted,changes,state,min_thr,max_thr,sent\n", run->log);
  }
  return 0;
}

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

const MotionDetection kStaticThresholds = QM_MOTION_STATIC_DEFAULTS;

void describe(Run* run) {
  const Options& o = run->opt;
  const FrameSource& src = run->source;
  const PixelFormatInfo& f = format_info(src.format);
  const MotionDetection& md = run->settings.initial;
  std::string input = run->name + ": " + std::to_string(src.width) + "x" +
                      std::to_string(src.height) + " " + f.name + " (code " +
                      std::to_string(f.code) + ", " + std::to_string(f.channels) + " channel" +
                      (f.channels > 1 ? "s" : "") + ")";
  input += src.y4m ? ", Y4M C" + (src.colour.empty() ? std::string("420") : src.colour) : ", raw";
  run->described.push_back(input);
  run->described.push_back(o.timestamps.empty()
                               ? "timestamps: " + std::to_string(src.rate.num) +
                                     (src.rate.den == 1 ? "" : "/" + std::to_string(src.rate.den)) +
                                     " fps"
                               : "timestamps: from " + o.timestamps);
  char rec[320];
  std::snprintf(rec, sizeof rec,
                "record: %s; dstHeight %d, cropRate %d, send_state %d, serverWaitTime %d ms, "
                "compareTimer %lld ms, lastTimer %lld, lastMdTimer %lld",
                o.initialise ? "initialised (initMotionDetection)" : "static values", md.dstHeight,
                md.cropRate, md.send_state, md.serverWaitTime,
                static_cast<long long>(md.compareTimer), static_cast<long long>(md.lastTimer),
                static_cast<long long>(md.lastMdTimer));
  run->described.push_back(rec);
  run->described.push_back(o.explicit_thresholds
                               ? "each frame: getMotionResultThreshold(min_thr " +
                                     std::to_string(o.thresholds_min) + ", max_thr " +
                                     std::to_string(o.thresholds_max) + ", ocrFlag " +
                                     std::to_string(o.ocr) + ")"
                               : "each frame: getMotionResult(ocrFlag " + std::to_string(o.ocr) +
                                     ", fingerFlag " + std::to_string(o.finger) + ")");
  // Both entry points set the thresholds before every comparison, so the
  // initial ones are never used; say so rather than let a tuner wonder.
  if (o.min_thr != kStaticThresholds.min_thr || o.max_thr != kStaticThresholds.max_thr)
    run->described.push_back(
        "note: --min-thr and --max-thr are replaced on every accepted frame "
        "(mode table or --thresholds) and so have no effect");
  for (const std::string& line : run->described) std::printf("%s\n", line.c_str());
}

int write_png_or_fail(const std::string& path, const ViewImage& v) {
  std::string error;
  if (v.width < 1) return 0;  // a halving of a 1-pixel side keeps nothing
  if (!write_png(path, v.width, v.height, v.channels, v.pixels.data(), &error))
    return fail(path, error, kExitInput);
  return 0;
}

int note_send(Run* run, const FrameRecord& r, const std::vector<uint8_t>& frame) {
  const FrameSource& src = run->source;
  const bool halved = !run->opt.ocr;
  SendRecord s;
  s.index = r.index;
  s.time_ms = r.time_ms;
  s.shape = sent_shape(src.format, src.width, src.height, halved);
  if (!run->opt.out.empty() && s.shape.width > 0 && s.shape.height > 0) {
    s.png = "sends/" + frame_file("frame", r.index);
    const ViewImage v = view_sent_frame(src.format, frame.data(), int64_t(frame.size()), src.width,
                                        src.height, halved);
    if (int rc = write_png_or_fail(run->opt.out + "/" + s.png, v)) return rc;
  }
  char what[160];
  std::snprintf(what, sizeof what, "%dx%d %s%s, %lld bytes", s.shape.width, s.shape.height,
                format_info(src.format).name,
                s.shape.luma_only ? " (viewed as luma)"
                : halved          ? " halved"
                                  : " full size",
                static_cast<long long>(s.shape.bytes));
  s.what = what;
  std::printf("sent frame %lld at %lld ms: %s\n", static_cast<long long>(r.index),
              static_cast<long long>(r.time_ms), what);
  run->sends.push_back(s);
  return 0;
}

int note_stages(Run* run, const FrameRecord& r, const StageImages& st) {
  StagePictures p;
  p.frame = r;
  p.working = "stages/" + frame_file("work", r.index);
  p.mask = "stages/" + frame_file("mask", r.index);
  const std::string dir = run->opt.out + "/";
  if (st.width < 1 || st.height < 1) return 0;  // everything was cropped
  if (int rc = write_png_or_fail(dir + p.working, {st.width, st.height, 1, st.working})) return rc;
  if (int rc = write_png_or_fail(dir + p.mask, {st.width, st.height, 1, st.mask})) return rc;
  run->stages.push_back(p);
  return 0;
}

void log_row(FILE* log, const FrameRecord& r) {
  std::fprintf(log, "%lld,%lld,%d,%d,%d,%d,%d,%d\n", static_cast<long long>(r.index),
               static_cast<long long>(r.time_ms), r.accepted, r.changes, r.state, r.min_thr,
               r.max_thr, r.sent);
}

// A line on a terminal's standard error while a long input is read.
struct Progress {
  bool on = isatty(STDERR_FILENO);
  std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
  bool shown = false;
  void update(int64_t frames, int64_t time_ms) {
    if (!on) return;
    const auto now = std::chrono::steady_clock::now();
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

// Replays every frame; returns 0, or the exit code of the first failure.
int replay_all(Run* run) {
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
    int64_t time_ms;
    if (!run->opt.timestamps.empty()) {
      if (size_t(i) >= run->timestamps.size()) {
        rc = fail(
            run->opt.timestamps,
            "has " + std::to_string(run->timestamps.size()) + " values, the input has more frames",
            kExitInput);
        break;
      }
      time_ms = run->timestamps[size_t(i)];
    } else {
      time_ms = frame_time_ms(run->source.rate, i);
    }
    const FrameRecord r =
        replay_frame(&md, run->settings, run->source, &frame, i, time_ms, want_stages);
    run->frames.push_back(r);
    if (run->log) log_row(run->log, r);
    if (r.sent) rc = note_send(run, r, frame);
    if (rc == 0 && want_stages && r.accepted) rc = note_stages(run, r, stages);
    progress.update(i + 1, time_ms);
  }
  progress.clear();
  cvFreeImageQM(md.frame1);
  if (rc == 0 && run->frames.empty() && run->source.frames_read == 0 && !run->source.y4m)
    rc = fail(run->name, "empty input: no frames", kExitInput);
  return rc;
}

int write_report(Run* run) {
  const Options& o = run->opt;
  size_t accepted = 0;
  for (const FrameRecord& r : run->frames) accepted += r.accepted;
  const std::string summary = std::to_string(run->frames.size()) + " frames, " +
                              std::to_string(accepted) + " accepted, " +
                              std::to_string(run->sends.size()) + " sent";
  std::printf("%s\n", summary.c_str());
  std::string error;
  if (run->log && std::fclose(run->log) != 0) {
    run->log = nullptr;
    return fail(o.log, errno_text("cannot write"), kExitInput);
  }
  run->log = nullptr;
  if (o.out.empty()) return 0;
  const std::string svg = timeline_svg(run->frames, run->settings.initial.send_state, run->name);
  if (!write_text_file(o.out + "/timeline.svg", svg, &error))
    return fail(o.out + "/timeline.svg", error, kExitInput);
  ReportPage page{run->name, run->described, summary, "timeline.svg", run->sends, run->stages};
  if (!write_text_file(o.out + "/index.html", index_html(page), &error))
    return fail(o.out + "/index.html", error, kExitInput);
  std::printf("report: %s/index.html\n", o.out.c_str());
  return 0;
}

int write_sample(const std::string& path) {
  const std::vector<uint8_t> clip = sample_clip_y4m();
  FILE* f = path == "-" ? stdout : std::fopen(path.c_str(), "wb");
  if (!f) return fail(path, errno_text("cannot write"), kExitInput);
  const bool ok = std::fwrite(clip.data(), 1, clip.size(), f) == clip.size();
  if ((f != stdout ? std::fclose(f) : std::fflush(f)) != 0 || !ok)
    return fail(path, errno_text("cannot write"), kExitInput);
  return 0;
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
  int rc = open_input(&run);
  if (rc == 0) rc = open_timing(&run);
  if (rc == 0) rc = open_outputs(&run);
  if (rc == 0) {
    set_up_detector(&run);
    describe(&run);
    rc = replay_all(&run);
    // What was replayed before a bad frame is still reported.
    const int report_rc = write_report(&run);
    if (rc == 0) rc = report_rc;
  }
  if (run.log) std::fclose(run.log);
  if (run.file) std::fclose(run.file);
  return rc;
}

}  // namespace
}  // namespace qm_tools

int main(int argc, char** argv) { return qm_tools::run_tool(argc, argv); }
