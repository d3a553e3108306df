// The loop every replay of an input runs: each frame read and timed, handed
// on, with the progress line while it runs. The plain replay hands each
// frame to its one detector, the comparison to both.
#ifndef QM_TOOLS_MODES_FRAME_LOOP_H_
#define QM_TOOLS_MODES_FRAME_LOOP_H_

#include <cstdint>
#include <string>

#include "base/exit_status.h"
#include "input/replay_input.h"
#include "modes/progress.h"

namespace qm_tools {

// "frame 120 (11.9 s)", on the progress line.
std::string frame_progress_text(int64_t frames, int64_t time_ms);

// Reads every frame of input into *frame with its time and hands them to
// replay(i, time_ms), which returns 0 or the exit code that stops the run;
// a bad frame, a bad time and an input of no frames stop it too. Returns 0,
// or the exit code of the first failure.
template <typename Replay>
int for_each_frame(ReplayInput* input, DecodedFrame* frame, Replay replay) {
  Progress progress;
  int rc = 0;
  int64_t replayed = 0;
  for (int64_t i = 0; rc == 0; ++i) {
    std::string error;
    const ReadStatus st = next_frame(input, frame, &error);
    if (st == ReadStatus::kEnd) break;
    if (st == ReadStatus::kError) {
      rc = fail(input->name, error, kExitInput);
      break;
    }
    int64_t time_ms = 0;
    if ((rc = frame_time(*input, i, *frame, &time_ms)) != 0) break;
    rc = replay(i, time_ms);
    ++replayed;
    if (progress.due()) progress.show(frame_progress_text(i + 1, time_ms));
  }
  progress.clear();
  if (rc == 0 && replayed == 0 && input->source.frames_read == 0 && !input->source.y4m)
    rc = fail(input->name, "empty input: no frames", kExitInput);
  return rc;
}

}  // namespace qm_tools

#endif  // QM_TOOLS_MODES_FRAME_LOOP_H_
