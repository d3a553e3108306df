// Recordings from a phone or a camera app (MP4, MOV, MKV, WebM, AVI, ...)
// read with FFmpeg's libraries: the first video stream, or a chosen one,
// demuxed and decoded frame by frame, each frame at its own presentation
// time in milliseconds from the first (a variable frame rate kept).
//
// A decoded 4:2:0 8-bit picture (yuv420p, yuvj420p, nv12, nv21) is described
// for the camera-frame entry point where the decoder left it: its planes
// with their line sizes, as YUV_420_888 with pixel stride 1 (planar) or 2
// (semi-planar, U and V at their offsets in the interleaved plane). Any
// other pixel format is converted once per frame with libswscale to NV21.
// The rotation tag is read and reported only: the detector sees the frame
// as stored, as it would on the phone's sensor.
//
// A build without FFmpeg's libraries has the same functions; opening a
// recording then fails with a message saying so. Nothing here prints or
// exits; messages name the problem and the frame, not the file.
#ifndef QM_TOOLS_INPUT_RECORDING_H_
#define QM_TOOLS_INPUT_RECORDING_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "input/frame_source.h"
#include "motion_detect_c.h"

struct AVFrame;

namespace qm_tools {

// Whether this build reads recordings.
bool recording_support();

// Where a recording comes from and what it may hold.
struct RecordingOpen {
  std::string path;               // a file, or
  const uint8_t* data = nullptr;  // the recording in memory
  size_t size = 0;
  const char* format = nullptr;  // a demuxer's name ("matroska"), or probe the bytes
  int stream = -1;               // the stream's index, or -1: the first video stream
  int64_t max_pixels = 0;        // a frame's pixels at most; 0: kMaxFrameBytes
};

struct RecordingInfo {
  std::string container;     // "matroska,webm"
  std::string codec;         // "ffv1"
  std::string pixel_format;  // as decoded: "yuv420p"
  int stream = 0;            // the index of the stream read
  int width = 0, height = 0;
  bool in_place = false;  // planes read where the decoder left them, else converted
  bool has_rotation = false;
  int rotation = 0;           // degrees counter-clockwise to display it upright, 0..359
  std::string rotation_from;  // "display matrix" or "rotate tag"
  FrameRate nominal;          // the stream's average frame rate; num 0 if unknown
  int64_t announced = 0;      // frames the container announces, 0 if it does not
  int64_t announced_ms = 0;   // its duration as the container announces it, 0 if not
};

// One decoded frame held for the detector: the decoder's picture (or its
// conversion) and the frame's time. It stays valid until the next read into
// it; several may be held at once (a sweep reads the next while the
// settings work on this one).
class RecordingFrame {
 public:
  RecordingFrame();
  ~RecordingFrame();
  RecordingFrame(const RecordingFrame&) = delete;
  RecordingFrame& operator=(const RecordingFrame&) = delete;

  CameraFrameQM camera{};  // the frame as the camera-frame entry point reads it
  int64_t time_ms = 0;     // from the first frame's presentation time
  AVFrame* picture = nullptr;
  std::vector<uint8_t> converted;  // NV21 (or grey at odd sizes) when not in place
};

struct Recording;
struct RecordingClose {
  void operator()(Recording* r) const;
};
using RecordingPtr = std::unique_ptr<Recording, RecordingClose>;

// Opens the recording, finds its video stream and decodes its first frame
// (so that its size and pixel format are those decoded); null with *error.
RecordingPtr open_recording(const RecordingOpen& how, std::string* error);
const RecordingInfo& recording_info(const Recording& r);

// Next frame into *frame. kEnd at the end of the stream; kError for a read
// or decoder failure, a frame that changes size, a frame without a time or
// stamped no later than the one before, damage FFmpeg reports (its demuxer
// skipping bad bytes, a file that ends inside an element, its decoder
// concealing errors: the read stops at the first frame past the damage,
// whose bytes may begin inside the frame before), or a recording that ends
// before the frames or the duration it announces (input/recording_end.h).
ReadStatus read_recording_frame(Recording* r, RecordingFrame* frame, std::string* error);

// The frame intervals of a replay: min, median and max, and how many are
// irregular (off the median by more than a quarter of it, or below 1 ms).
struct FrameIntervals {
  size_t count = 0;
  int64_t min_ms = 0, median_ms = 0, max_ms = 0;
  size_t irregular = 0;
};
FrameIntervals frame_intervals(const std::vector<int64_t>& times);
// "frame intervals: min 33 ms, median 33 ms, max 120 ms, 2 of 79 irregular"
std::string intervals_text(const FrameIntervals& intervals);

}  // namespace qm_tools

#endif  // QM_TOOLS_INPUT_RECORDING_H_
