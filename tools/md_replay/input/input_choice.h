// What the flags choose of a replay's input: a file, standard input or a
// bundled clip, how its bytes are read and how its frames are timed. The
// input opens it (input/replay_input.h); the command line fills it.
#ifndef QM_TOOLS_INPUT_INPUT_CHOICE_H_
#define QM_TOOLS_INPUT_INPUT_CHOICE_H_

#include <string>

#include "input/frame_source.h"

namespace qm_tools {

// Where the frames come from and how they are timed, as the flags say.
struct InputChoice {
  std::string input;  // "" the bundled clip, "-" standard input
  bool raw = false;   // --format given
  PixelFormat format = PixelFormat::kNv21;
  int width = 0, height = 0;
  bool have_fps = false;
  FrameRate fps;
  std::string timestamps;
  int stream = -1;  // --stream: a recording's stream; -1 its first video stream
  // --analysis: the frames as an app's analysis stream of this size sees
  // them (input/analysis_view.h); 0 by 0: as the input holds them.
  int analysis_width = 0, analysis_height = 0;
  std::string clip = "sample";  // the bundled clip without INPUT (input/bundled_clips.h)
};

}  // namespace qm_tools

#endif  // QM_TOOLS_INPUT_INPUT_CHOICE_H_
