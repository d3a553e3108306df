// The frames of one input through every setting of a sweep run, each frame
// decoded once, on the threads the sweep may use.
#include "modes/sweep_frames.h"

#include <sched.h>

#include <cstdio>
#include <string>
#include <thread>

#include "base/exit_status.h"
#include "modes/progress.h"

namespace qm_tools {
namespace {

// Settings and frames done, on the progress line.
std::string progress_text(int64_t frames, size_t settings) {
  // With 40 settings, frame 3 shows 120 setting-frames; the product is taken in long long, and
  // text past the buffer is cut.
  char text[120];
  std::snprintf(text, sizeof text, "%zu settings, frame %lld: %lld setting-frames done   ",
                settings, static_cast<long long>(frames),
                static_cast<long long>(frames) * static_cast<long long>(settings));
  return text;
}

}  // namespace

// A jobs of 0 counts as not given. Where the affinity can't be read, the hardware's count stands
// in, and 1 where that is 0 (unknown).
int sweep_threads(int jobs) {
  if (jobs) return jobs;
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
  const unsigned cpus = std::thread::hardware_concurrency();
  return cpus ? int(cpus) : 1;
}

int replay_through(ReplayInput* input, SweepRun* run, std::vector<int64_t>* times) {
  FrameSource& source = input->source;
  // One buffer is under the settings while the other is filled; cur swaps between 0 and 1 after
  // each frame.
  DecodedFrame frames[2];
  Progress progress;
  std::string error;
  int rc = 0;
  int cur = 0;
  ReadStatus st = next_frame(input, &frames[cur], &error);
  for (int64_t i = 0; st == ReadStatus::kFrame; ++i, cur = 1 - cur) {
    int64_t time_ms = 0;
    if ((rc = frame_time(*input, i, frames[cur], &time_ms)) != 0) break;
    times->push_back(time_ms);
    run->start_frame(camera_of(*input, frames[cur]), i, time_ms);
    // Decoding goes into the other buffer because the settings may still be reading this one until
    // finish_frame returns.
    st = next_frame(input, &frames[1 - cur], &error);
    run->finish_frame();
    if (progress.due()) progress.show(progress_text(i + 1, run->settings().size()));
  }
  progress.clear();
  // Reported only after the loop, so the frames before a read error have already gone through the
  // settings.
  if (rc == 0 && st == ReadStatus::kError) rc = fail(input->name, error, kExitInput);
  if (rc == 0 && times->empty() && source.frames_read == 0 && !source.y4m)
    rc = fail(input->name, "empty input: no frames", kExitInput);
  return rc;
}

}  // namespace qm_tools
