/*
 * Opens a replay's input in two steps, then gives each frame's time. open_frames picks the byte
 * source and fills input->source; open_timing runs after it because it overrides or checks the
 * rate found there. An empty timestamps_path is what makes frame_time compute from the rate
 * instead of looking the time up in the list.
 */
#include "input/replay_input.h"

#include "cli/exit_status.h"
#include "input/bundled_clips.h"

namespace qm_tools {
namespace {

int open_frames(const Options& o, ReplayInput* input) {
  ByteInput in;
  if (o.input.empty()) {
    const BundledClip* clip = find_bundled_clip(o.clip);
    input->name = clip->title;
    // The bytes live in the ReplayInput, not in a local, because memory_input is handed a pointer
    // into them.
    input->clip = clip->y4m();
    in = memory_input(input->clip.data(), input->clip.size());
  } else if (o.input == "-") {
    input->name = "standard input";
    in = stream_input(stdin);
  } else {
    input->name = o.input;
    input->file = std::fopen(o.input.c_str(), "rb");
    if (!input->file) return fail(input->name, errno_text("cannot open"), kExitInput);
    in = stream_input(input->file);
  }
  std::string error;
  const bool ok = o.raw ? open_raw(in, o.format, o.width, o.height, &input->source, &error)
                        : open_y4m(in, &input->source, &error);
  if (!ok) {
    if (!o.raw && error.find("YUV4MPEG2") != std::string::npos)
      error += "; for raw frames give --format and --size";
    return fail(input->name, error, kExitInput);
  }
  return 0;
}

int open_timing(const Options& o, ReplayInput* input) {
  if (o.have_fps) input->source.rate = o.fps;
  if (!o.timestamps.empty()) {
    input->timestamps_path = o.timestamps;
    std::vector<char> text;
    std::string error;
    if (!read_whole_file(o.timestamps, &text, &error) ||
        !parse_timestamps(text.data(), text.size(), &input->timestamps, &error))
      return fail(o.timestamps, error, kExitInput);
    return 0;
  }
  // Without timestamps, frame_time has only the rate to go on, so a missing one stops the replay
  // here.
  if (input->source.rate.num <= 0)
    return fail(input->name, "no frame rate (F tag); give --fps or --timestamps", kExitInput);
  return 0;
}

}  // namespace

// file stays null for standard input and bundled clips, so stdin is not closed here.
ReplayInput::~ReplayInput() {
  if (file) std::fclose(file);
}

bool read_whole_file(const std::string& path, std::vector<char>* text, std::string* error) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return *error = errno_text("cannot open"), false;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text->insert(text->end(), buf, buf + n);
  // fread returns 0 both at the end and on an error; ferror tells them apart and has to be asked
  // before fclose.
  const bool failed = std::ferror(f);
  if (failed) *error = errno_text("cannot read");
  std::fclose(f);
  return !failed;
}

int open_replay_input(const Options& options, ReplayInput* input) {
  if (int rc = open_frames(options, input)) return rc;
  return open_timing(options, input);
}

int frame_time(const ReplayInput& input, int64_t i, int64_t* time_ms) {
  if (input.timestamps_path.empty()) {
    *time_ms = frame_time_ms(input.source.rate, i);
    return 0;
  }
  // With 3 values, frames 0 to 2 have a time and frame 3 fails; a negative i turns into a huge
  // size_t and fails too.
  if (size_t(i) >= input.timestamps.size())
    return fail(
        input.timestamps_path,
        "has " + std::to_string(input.timestamps.size()) + " values, the input has more frames",
        kExitInput);
  *time_ms = input.timestamps[size_t(i)];
  return 0;
}

}  // namespace qm_tools
