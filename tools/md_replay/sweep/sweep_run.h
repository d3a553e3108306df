// The settings of a sweep run side by side over each decoded frame: every
// setting has its own detector record and goes through the camera-frame
// entry point, which reads the one shared frame in place, so that no
// setting copies a frame. A few threads (the caller's among them) share out
// the settings of each frame; the caller may read the next frame while they
// work.
#ifndef QM_TOOLS_SWEEP_SWEEP_RUN_H_
#define QM_TOOLS_SWEEP_SWEEP_RUN_H_

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "motion_detect_c.h"
#include "replay/replay.h"

namespace qm_tools {

// One setting's replay, through the exact detector's record or its own
// steady detector.
struct SettingRun {
  ReplaySettings settings;
  MotionDetection md;
  SteadyDetectorQM* steady = nullptr;  // with settings.steady: its detector
  std::string error;                   // the detector could not be made, or ""
  std::vector<FrameRecord> frames;     // every frame's record, when kept
  std::vector<FrameRecord> sends;      // the records of the frames it sent

  // Its --log file, written in blocks as the rows come.
  std::string log_path;
  std::string log_text;
  std::string log_error;  // the first failure to write it, or ""
};

class SweepRun {
 public:
  // threads: 1 or more, the caller's included. keep_frames keeps every
  // frame's record (for the timelines); log_paths, when not empty, names
  // each setting's --log file.
  SweepRun(const std::vector<ReplaySettings>& settings, int threads, bool keep_frames,
           const std::vector<std::string>& log_paths);
  SweepRun(const SweepRun&) = delete;
  SweepRun& operator=(const SweepRun&) = delete;
  ~SweepRun();

  // Starts every setting on the frame, which must stay as it is until
  // finish_frame returns.
  void start_frame(const CameraFrameQM& frame, int64_t index, int64_t time_ms);
  // Works on the frame with the other threads, and returns when every
  // setting is done with it.
  void finish_frame();
  // Writes what is left of the logs; false with *error naming the first file
  // that could not be written.
  bool close_logs(std::string* error);

  std::vector<SettingRun>& settings() { return runs_; }

 private:
  struct Frame {
    CameraFrameQM frame{};
    int64_t index = 0, time_ms = 0;
  };
  void work(std::vector<unsigned char>* out);  // settings of the current frame, until none is left
  void worker();
  void step(SettingRun* run, std::vector<unsigned char>* out);
  void append_log(SettingRun* run, const FrameRecord& r, bool flush);

  std::vector<SettingRun> runs_;
  bool keep_frames_;
  Frame frame_;
  std::vector<unsigned char> caller_out_;  // the caller's buffer for frames to send

  size_t out_bytes_ = 1;  // a send's bytes: each thread's buffer for them

  std::mutex mutex_;
  std::condition_variable work_ready_, work_done_;
  uint64_t generation_ = 0;      // frames started
  int busy_ = 0;                 // worker threads still on the current frame
  std::atomic<size_t> next_{0};  // the next setting to take
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace qm_tools

#endif  // QM_TOOLS_SWEEP_SWEEP_RUN_H_
