// Where a replay's frames come from: the input (a file, standard input or a
// bundled clip) opened as a frame source, and each frame's time, from the
// frame rate or --timestamps. A plain replay and a sweep read it alike.
#ifndef QM_TOOLS_INPUT_REPLAY_INPUT_H_
#define QM_TOOLS_INPUT_REPLAY_INPUT_H_

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/options.h"
#include "input/frame_source.h"

namespace qm_tools {

struct ReplayInput {
  ReplayInput() = default;
  ReplayInput(const ReplayInput&) = delete;
  ReplayInput& operator=(const ReplayInput&) = delete;
  ~ReplayInput();

  std::string name;  // the input as messages name it
  FILE* file = nullptr;
  std::vector<uint8_t> clip;  // a bundled clip's bytes
  FrameSource source;
  std::string timestamps_path;  // --timestamps, or ""
  std::vector<int64_t> timestamps;
};

// Opens the input and reads its timing; 0, or the exit code once the
// failure is printed.
int open_replay_input(const Options& options, ReplayInput* input);

// Frame i's time: from --timestamps, else from the frame rate. 0, or the
// exit code when the timestamps run out.
int frame_time(const ReplayInput& input, int64_t i, int64_t* time_ms);

// The whole of a file; false with *error set.
bool read_whole_file(const std::string& path, std::vector<char>* text, std::string* error);

}  // namespace qm_tools

#endif  // QM_TOOLS_INPUT_REPLAY_INPUT_H_
