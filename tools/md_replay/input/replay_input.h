// Where a replay's frames come from: the input (a file, standard input or a
// bundled clip) opened as a frame source, and each frame's time, from the
// frame rate or --timestamps. A plain replay and a sweep read it alike.
// A file is a Y4M stream when it starts with the Y4M signature, raw frames
// with --format, and otherwise a recording read with FFmpeg's libraries
// (input/recording.h), whose frames carry their own times.
#ifndef QM_TOOLS_INPUT_REPLAY_INPUT_H_
#define QM_TOOLS_INPUT_REPLAY_INPUT_H_

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "input/analysis_view.h"
#include "input/frame_source.h"
#include "input/input_choice.h"
#include "input/recording.h"
#include "motion_detect_c.h"

namespace qm_tools {

struct ReplayInput {
  ReplayInput() = default;
  ReplayInput(const ReplayInput&) = delete;
  ReplayInput& operator=(const ReplayInput&) = delete;
  ~ReplayInput();

  std::string name;  // the input as messages name it
  FILE* file = nullptr;
  std::vector<uint8_t> clip;  // a bundled clip's bytes
  // The frames as the detector gets them: the input's, or with --analysis
  // the analysis stream's made from them (then `stored` reads the input's,
  // and a Y4M or raw frame is read into stored_frame first).
  FrameSource source;
  FrameSource stored;
  std::unique_ptr<AnalysisView> analysis;
  std::vector<uint8_t> stored_frame;
  std::string timestamps_path;  // --timestamps, or ""
  std::vector<int64_t> timestamps;
  RecordingPtr recording;  // a recording, read by its own reader
  bool fps_given = false;  // --fps: a recording's frames at that rate
};

// One frame as read: a Y4M or raw frame in the detector's layout, or a
// recording's decoded picture, held where the decoder left it; with
// --analysis, the analysis stream's frame made from either, in bytes.
struct DecodedFrame {
  std::vector<uint8_t> bytes;
  RecordingFrame picture;
};

// Opens the input and reads its timing; 0, or the exit code once the
// failure is printed.
int open_replay_input(const InputChoice& choice, ReplayInput* input);

// The next frame into *frame; as read_frame (input/frame_source.h), for
// recordings too. Counts the frames read in input->source.frames_read. At
// the input's end kError when --timestamps holds more values than the input
// had frames (frames lost at its end).
ReadStatus next_frame(ReplayInput* input, DecodedFrame* frame, std::string* error);

// A decoded frame of source's format (frame_bytes at frame) described for
// the camera-frame entry point, which reads it in place: planes[0] over the
// packed bytes. A 4:2:0 frame of odd width or height is described as its
// luma plane in grey, since that entry point takes 4:2:0 at even sizes only
// and the detector reads nothing of it but the luma.
CameraFrameQM camera_frame(const FrameSource& source, const uint8_t* frame);

// The frame as the camera-frame entry point reads it, in place.
CameraFrameQM camera_of(const ReplayInput& input, const DecodedFrame& frame);

// Frame i's time: from --timestamps, else from the frame rate, else (a
// recording) its own. 0, or the exit code when the timestamps run out.
int frame_time(const ReplayInput& input, int64_t i, const DecodedFrame& frame, int64_t* time_ms);

// With a recording, the lines that say how its frames were timed (the
// intervals between the times replayed) and, replayed without --analysis at
// a shape other than 4:3, a warning that an app's analysis stream likely
// has another; none for other input.
std::vector<std::string> recording_lines(const ReplayInput& input,
                                         const std::vector<int64_t>& times);

// The whole of a file; false with *error set.
bool read_whole_file(const std::string& path, std::vector<char>* text, std::string* error);

}  // namespace qm_tools

#endif  // QM_TOOLS_INPUT_REPLAY_INPUT_H_
