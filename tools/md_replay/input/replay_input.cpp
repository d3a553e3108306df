/*
 * Opens a replay's input as one frame source and hands out its frames, their times and their
 * camera-frame description. open_replay_input picks the reader, puts the analysis stream in front
 * of it when asked, and settles the timing last. next_frame then fills a DecodedFrame, which
 * camera_of describes and frame_time dates by its index. They share the ReplayInput, whose
 * source.frames_read counts the frames delivered and is checked against the timestamps at the end.
 * Failures in opening or timing are printed and come back as an exit code, while next_frame
 * returns a status and an error text.
 */
#include "input/replay_input.h"

#include <sys/stat.h>

#include <cstring>
#include <utility>

#include "base/exit_status.h"
#include "input/bundled_clips.h"

namespace qm_tools {
namespace {

// A regular file that does not start as a Y4M stream does (its signature, or
// a part of it when the file is shorter) is taken for a recording; an empty
// file, a pipe or a device stays with the Y4M reader and its messages.
bool looks_like_recording(FILE* f) {
  struct stat st;
  // This test comes before any read because a pipe cannot be rewound: bytes taken from it here
  // would be lost to the Y4M reader.
  if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return false;
  char head[9];
  const size_t got = std::fread(head, 1, sizeof head, f);
  // Compares only the bytes got, so a file holding just "YUV4" still goes to the Y4M reader.
  const bool y4m = std::memcmp(head, "YUV4MPEG2", got) == 0;
  // The Y4M reader is given this same handle and must find the signature at its start.
  std::rewind(f);
  return got > 0 && !y4m;
}

// "ffv1 in matroska,webm (stream 0), yuv420p planes read in place
// (YUV_420_888, pixel stride 1)", or "... converted to NV21 with libswscale
// once per frame"; for the analysis stream, which is made from them, what
// is decoded only.
std::string recording_text(const RecordingInfo& i, bool analysed) {
  std::string how;
  if (analysed) {
    how = i.in_place ? "" : " (converted to NV21 with libswscale first)";
  } else if (!i.in_place) {
    how = " converted to NV21 with libswscale once per frame";
  } else if (i.width % 2 || i.height % 2) {
    // Tested after in_place: a converted frame is reported as converted whatever its size.
    how = " luma plane read in place (grey: 4:2:0 at an odd size)";
  } else {
    // These two formats interleave their chroma samples, so neighbours of one channel lie 2 bytes
    // apart; with separate planes they lie 1 apart.
    const bool semi = i.pixel_format == "nv12" || i.pixel_format == "nv21";
    how =
        std::string(" planes read in place (YUV_420_888, pixel stride ") + (semi ? "2" : "1") + ")";
  }
  return i.codec + " in " + i.container + " (stream " + std::to_string(i.stream) + "), " +
         i.pixel_format + how;
}

std::string rotation_text(const RecordingInfo& i) {
  if (!i.has_rotation) return "rotation: none tagged";
  return "rotation: " + std::to_string(i.rotation) + " degrees counter-clockwise for display (" +
         i.rotation_from + "); the detector sees the frames as stored";
}

// "1280x720 is 16:9", or "317x237 is not 4:3" for a shape of no short ratio.
std::string shape_text(int w, int h) {
  // Euclid's algorithm leaves the greatest common divisor in a: 1280 and 720 go through 720, 560,
  // 160 and 80, and dividing by 80 gives 16:9.
  int a = w, b = h;
  while (b) a = std::exchange(b, a % b);
  const std::string size = std::to_string(w) + "x" + std::to_string(h);
  // The wording holds because recording_lines calls this only for shapes already found not to be
  // 4:3. 317x237 has divisor 1, so its ratio would be 317:237.
  if (w / a > 32 || h / a > 32) return size + " is not 4:3";
  return size + " is " + std::to_string(w / a) + ":" + std::to_string(h / a);
}

// Swaps the plain file handle for the recording reader, which opens the path itself, then fills in
// source so that later code can ask for size, rate and description as with other input.
int open_recording_input(const InputChoice& o, ReplayInput* input) {
  std::fclose(input->file);
  // Cleared so that the destructor does not close the handle a second time, also when opening the
  // recording fails below.
  input->file = nullptr;
  RecordingOpen how;
  how.path = o.input;
  how.stream = o.stream;
  std::string error;
  input->recording = open_recording(how, &error);
  if (!input->recording) return fail(input->name, error, kExitInput);
  const RecordingInfo& info = recording_info(*input->recording);
  FrameSource& s = input->source;
  s.format = PixelFormat::kNv21;
  s.width = info.width;
  s.height = info.height;
  s.frame_bytes = s.input_bytes = frame_bytes(PixelFormat::kNv21, info.width, info.height);
  s.rate = info.nominal;
  s.recording = recording_text(info, o.analysis_width > 0);
  s.rotation = rotation_text(info);
  return 0;
}

int open_frames(const InputChoice& o, ReplayInput* input) {
  ByteInput in;
  if (o.input.empty()) {
    const BundledClip* clip = find_bundled_clip(o.clip);
    input->name = clip->title;
    // The bytes are stored in the ReplayInput because the memory input reads from them after this
    // function has returned.
    input->clip = clip->y4m();
    in = memory_input(input->clip.data(), input->clip.size());
  } else if (o.input == "-") {
    input->name = "standard input";
    in = stream_input(stdin);
  } else {
    input->name = o.input;
    input->file = std::fopen(o.input.c_str(), "rb");
    if (!input->file) return fail(input->name, errno_text("cannot open"), kExitInput);
    // With --format the start of the file is not examined, so raw frames are never mistaken for a
    // recording.
    if (!o.raw && looks_like_recording(input->file)) return open_recording_input(o, input);
    in = stream_input(input->file);
  }
  // A recording has already returned above with its stream choice, so what gets here without
  // --format is Y4M: a file, standard input or a bundled clip.
  if (o.stream > 0 && !o.raw)
    return fail(input->name, "--stream is for a recording; a Y4M stream has one", kExitInput);
  std::string error;
  const bool ok = o.raw ? open_raw(in, o.format, o.width, o.height, &input->source, &error)
                        : open_y4m(in, &input->source, &error);
  if (!ok) {
    // A message naming the signature suggests that the input may be headerless frames, so the hint
    // is added for that case only.
    if (!o.raw && error.find("YUV4MPEG2") != std::string::npos)
      error += "; for raw frames give --format and --size";
    return fail(input->name, error, kExitInput);
  }
  return 0;
}

// With --analysis the detector sees the analysis stream made from the
// input's frames: the input's own source goes on reading as `stored`.
void open_analysis(const InputChoice& o, ReplayInput* input) {
  input->stored = std::move(input->source);
  // Bound after the move, so it refers to the input's own description; source is replaced as a
  // whole at the end.
  const FrameSource& from = input->stored;
  // 4:2:0 at an odd size is read as its luma plane (camera_frame), so grey.
  const bool grey = from.format == PixelFormat::kGray || from.width % 2 || from.height % 2;
  input->analysis.reset(
      new AnalysisView(from.width, from.height, grey, o.analysis_width, o.analysis_height));
  FrameSource view;
  view.y4m = from.y4m;
  view.format = grey ? PixelFormat::kGray : PixelFormat::kNv21;
  view.width = o.analysis_width;
  view.height = o.analysis_height;
  view.frame_bytes = view.input_bytes = frame_bytes(view.format, view.width, view.height);
  // The rate is carried over because open_timing and frame_time look at source, not at stored.
  view.rate = from.rate;
  view.colour = from.colour;
  view.recording = from.recording;
  view.rotation = from.rotation;
  view.analysis = input->analysis->text();
  input->source = std::move(view);
}

// Settles where times come from. Timestamps win over --fps when both are given, and with them no
// frame rate is required.
int open_timing(const InputChoice& o, ReplayInput* input) {
  if (o.have_fps) input->source.rate = o.fps;
  input->fps_given = o.have_fps;
  if (!o.timestamps.empty()) {
    input->timestamps_path = o.timestamps;
    std::vector<char> text;
    std::string error;
    if (!read_whole_file(o.timestamps, &text, &error) ||
        !parse_timestamps(text.data(), text.size(), &input->timestamps, &error))
      return fail(o.timestamps, error, kExitInput);
    return 0;
  }
  // A recording passes without a rate, since its frames bring their own times.
  if (input->source.rate.num <= 0 && !input->recording)
    return fail(input->name, "no frame rate (F tag); give --fps or --timestamps", kExitInput);
  return 0;
}

}  // namespace

// Standard input is never stored in file, so it is left open here.
ReplayInput::~ReplayInput() {
  if (file) std::fclose(file);
}

// Appends to *text without clearing it; after a read error the part already read stays there.
bool read_whole_file(const std::string& path, std::vector<char>* text, std::string* error) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return *error = errno_text("cannot open"), false;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text->insert(text->end(), buf, buf + n);
  // fread returns 0 both at the end and on an error, and ferror tells them apart. The message is
  // made before fclose, which may change errno.
  const bool failed = std::ferror(f);
  if (failed) *error = errno_text("cannot read");
  std::fclose(f);
  return !failed;
}

int open_replay_input(const InputChoice& choice, ReplayInput* input) {
  if (int rc = open_frames(choice, input)) return rc;
  // Must come before open_timing: the analysis stream replaces source, and a rate from --fps has
  // to land on the new one.
  if (choice.analysis_width) open_analysis(choice, input);
  return open_timing(choice, input);
}

namespace {

// At the end of the input: timestamps left over name frames the input has
// lost (a recording cut at a frame's end), which a replay must not pass over.
ReadStatus check_timestamps_used(const ReplayInput& input, std::string* error) {
  const int64_t frames = input.source.frames_read;
  // Too few timestamps are not caught here but in frame_time, at the first frame without a value.
  if (input.timestamps_path.empty() || int64_t(input.timestamps.size()) <= frames)
    return ReadStatus::kEnd;
  // With 80 timestamps and 78 frames read, more is 2 and the message says that the last 2 frames
  // are missing.
  const int64_t more = int64_t(input.timestamps.size()) - frames;
  *error = "ends after " + std::to_string(frames) + (frames == 1 ? " frame" : " frames") +
           ", and its timestamps (" + input.timestamps_path + ") have " +
           std::to_string(input.timestamps.size()) + " values: " +
           (more == 1 ? std::string("its last frame is")
                      : "its last " + std::to_string(more) + " frames are") +
           " missing, or the timestamps are another input's";
  return ReadStatus::kError;
}

}  // namespace

// The input's next frame as read, and with --analysis the analysis
// stream's made from it.
ReadStatus next_frame(ReplayInput* input, DecodedFrame* frame, std::string* error) {
  const bool analysed = input->analysis != nullptr;
  // With --analysis the reader's state lives in stored, while source only describes the frames
  // made from it.
  FrameSource& from = analysed ? input->stored : input->source;
  ReadStatus st;
  if (!input->recording) {
    st = read_frame(&from, analysed ? &input->stored_frame : &frame->bytes, error);
  } else {
    st = read_recording_frame(input->recording.get(), &frame->picture, error);
  }
  if (st == ReadStatus::kEnd) return check_timestamps_used(*input, error);
  if (st != ReadStatus::kFrame) return st;
  if (analysed) {
    const CameraFrameQM stored =
        input->recording ? frame->picture.camera : camera_frame(from, input->stored_frame.data());
    // The count has not gone up yet, so the message names the failing frame by its zero-based
    // index.
    if (!input->analysis->convert(stored, &frame->bytes)) {
      *error = "frame " + std::to_string(input->source.frames_read) +
               " cannot be made the analysis stream's";
      return ReadStatus::kError;
    }
  }
  // read_frame counts on the source it is given. That is source itself only for Y4M or raw input
  // without --analysis, so the other cases are counted here.
  if (analysed || input->recording) ++input->source.frames_read;
  return st;
}

CameraFrameQM camera_frame(const FrameSource& source, const uint8_t* frame) {
  const PixelFormatInfo& f = format_info(source.format);
  CameraFrameQM c{};
  c.width = source.width;
  c.height = source.height;
  c.format = f.code;
  c.planes[0].data = frame;
  c.planes[0].length = size_t(source.frame_bytes);
  // Rows are packed without padding, so the stride is just the width times the bytes per pixel in
  // this plane.
  c.planes[0].rowStride = source.width * f.channels;
  // The length shrinks with the format: at 317x237 the plane covers 317 * 237 = 75129 bytes, and
  // the chroma after it is left out.
  if (f.code == 106 && (source.width % 2 || source.height % 2)) {
    c.format = QM_CV_GRAY2GRAY;
    c.planes[0].length = size_t(source.width) * size_t(source.height);
  }
  return c;
}

// The result points into frame, or into the picture the decoder holds, so it is valid only until
// the next frame is read.
CameraFrameQM camera_of(const ReplayInput& input, const DecodedFrame& frame) {
  if (input.recording && !input.analysis) return frame.picture.camera;
  return camera_frame(input.source, frame.bytes.data());
}

std::vector<std::string> recording_lines(const ReplayInput& input,
                                         const std::vector<int64_t>& times) {
  if (!input.recording) return {};
  std::vector<std::string> lines = {intervals_text(frame_intervals(times))};
  const FrameSource& s = input.source;
  // Cross-multiplying avoids rounding: 640x480 gives 1920 on both sides, while 1280x720 gives 3840
  // against 2880 and is warned about.
  if (!input.analysis && int64_t(s.width) * 3 != int64_t(s.height) * 4)
    lines.push_back("warning: " + shape_text(s.width, s.height) +
                    ", where an app's analysis stream is often 4:3 (640x480): the working image, "
                    "its counts of changed pixels and the calls printed follow the frame's shape "
                    "and size; --analysis WxH replays the recording as the app's stream sees it");
  return lines;
}

// A recording's own time is used only when neither --timestamps nor --fps was given; --fps alone
// computes the time from the index i.
int frame_time(const ReplayInput& input, int64_t i, const DecodedFrame& frame, int64_t* time_ms) {
  if (input.recording && input.timestamps_path.empty() && !input.fps_given) {
    *time_ms = frame.picture.time_ms;
    return 0;
  }
  if (input.timestamps_path.empty()) {
    *time_ms = frame_time_ms(input.source.rate, i);
    return 0;
  }
  // Index i counts from 0, so 80 values serve frames 0 to 79 and frame 80 fails, leaving *time_ms
  // unset.
  if (size_t(i) >= input.timestamps.size())
    return fail(input.timestamps_path,
                "has " + std::to_string(input.timestamps.size()) +
                    " values, the input has more frames: the timestamps end early, and the "
                    "input's frames from " +
                    std::to_string(input.timestamps.size()) + " on are not replayed",
                kExitInput);
  *time_ms = input.timestamps[size_t(i)];
  return 0;
}

}  // namespace qm_tools
