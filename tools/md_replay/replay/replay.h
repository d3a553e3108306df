// Drives the detector's public entry points frame by frame, exactly as an
// app would, and notes what it did with each frame.
#ifndef QM_TOOLS_REPLAY_REPLAY_H_
#define QM_TOOLS_REPLAY_REPLAY_H_

#include <cstdint>
#include <string>
#include <vector>

#include "input/frame_source.h"
#include "motion_detect_c.h"
#include "replay/sent_shape.h"
#include "steady_detect_c.h"

namespace qm_tools {

struct ReplaySettings {
  MotionDetection initial;           // the record before the first frame
  bool explicit_thresholds = false;  // getMotionResultThreshold instead of getMotionResult
  int min_thr = 0, max_thr = 0;      // with explicit_thresholds
  int ocr_flag = 0;
  int finger_flag = 0;
  // The steady detector in place of the exact one, with these settings.
  bool steady = false;
  SteadySettingsQM steady_settings{};
};

// What the steady detector's result said after a frame (SteadyResultQM).
struct SteadyFrame {
  int state = 0, held = 0;
  float changed = 0, light = 0, noise = 0, threshold = 0, skin = 0;
  float page_difference = -1;
  int64_t still_ms = 0;
};

// One frame's outcome, with the record's fields after the call.
struct FrameRecord {
  int64_t index = 0;
  int64_t time_ms = 0;
  bool accepted = false;  // passed the compare gate and was compared
  int changes = 0;        // number_of_changes
  int state = 0;
  int min_thr = 0, max_thr = 0;
  bool sent = false;  // the entry point returned the frame
  // From the steady detector (steady set), which takes every frame it does
  // not refuse (accepted).
  bool steady = false;
  SteadyFrame result;
};

struct SendRecord {
  int64_t index = 0;
  int64_t time_ms = 0;
  SentShape shape;
  std::string what;  // "160x120 nv21 halved, 28800 bytes"
  std::string png;   // file written for it under --out, or ""
};

// What the detector saw on an accepted frame: the cropped working image
// (the new reference) and the mask of pixels that differ from the previous
// reference by more than 35.
struct StageImages {
  int width = 0, height = 0;
  std::vector<uint8_t> working, mask;
};

// Replays one frame of source's format through the entry point. On a send
// the frame is halved in place (unless in text-reading mode), as the app's
// buffer would be. With stages set, accepted frames fill it.
FrameRecord replay_frame(MotionDetection* md, const ReplaySettings& settings,
                         const FrameSource& source, std::vector<uint8_t>* frame, int64_t index,
                         int64_t time_ms, StageImages* stages);

// Replays one frame through getMotionResultFrame or
// getMotionResultFrameThreshold: the same record and the same send as
// replay_frame gives, with the frame only read. A send writes the frame to
// send into out (out_capacity bytes, at least getFrameOutSize of the frame);
// nothing else is written. With stages set, accepted frames fill it.
FrameRecord replay_camera_frame(MotionDetection* md, const ReplaySettings& settings,
                                const CameraFrameQM& frame, unsigned char* out, size_t out_capacity,
                                int64_t index, int64_t time_ms, StageImages* stages = nullptr);

// Replays one frame through steadyDetectorFrame, which reads it in place and
// writes a send into out (out_capacity bytes, at least steadyOutSize of the
// frame), then reads the detector's result. A refused frame is not
// accepted.
FrameRecord replay_steady_frame(SteadyDetectorQM* detector, const CameraFrameQM& frame,
                                unsigned char* out, size_t out_capacity, int64_t index,
                                int64_t time_ms);

}  // namespace qm_tools

#endif  // QM_TOOLS_REPLAY_REPLAY_H_
