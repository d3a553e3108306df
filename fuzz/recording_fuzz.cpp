// The replay tool's recording reader (tools/md_replay/input/recording.h) on arbitrary
// bytes, from memory through its own AVIOContext: demuxed by the probed
// format or by one the first byte names, decoded frame by frame as md-replay
// reads them, each frame's description handed to the detector's camera-frame
// entry point. Frames are capped in number and in pixels so that a run stays
// short. Every frame is described at the recording's size in a layout the
// entry point takes; a failure always has a message.
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "input/recording.h"
#include "motion_detect_c.h"

namespace {

using namespace qm_tools;

constexpr int kMaxFrames = 24;
constexpr int64_t kMaxPixels = 128 * 128;
// The containers phones and desktop tools write; 0 probes the bytes.
constexpr const char* kFormats[] = {nullptr, "matroska", "mov", "avi", "nut", "ivf"};

}  // namespace

QM_FUZZ_ENTRY(recording) {
  if (size == 0) return 0;
  RecordingOpen how;
  how.data = data + 1;
  how.size = size - 1;
  how.format = kFormats[data[0] % (sizeof kFormats / sizeof kFormats[0])];
  how.stream = data[0] >= 128 ? int(data[0] % 3) : -1;
  how.max_pixels = kMaxPixels;
  std::string error;
  RecordingPtr rec = open_recording(how, &error);
  if (!rec) {
    QM_FUZZ_CHECK(!error.empty());
    return 0;
  }
  const RecordingInfo& info = recording_info(*rec);
  QM_FUZZ_CHECK(info.width >= 1 && info.height >= 1);
  QM_FUZZ_CHECK(int64_t(info.width) * info.height <= kMaxPixels);
  QM_FUZZ_CHECK(info.rotation >= 0 && info.rotation < 360);

  MotionDetection md = QM_MOTION_STATIC_DEFAULTS;
  std::vector<unsigned char> out;
  RecordingFrame frames[2];  // held in turn, as a sweep holds them
  for (int i = 0; i < kMaxFrames; ++i) {
    RecordingFrame& f = frames[i % 2];
    const ReadStatus st = read_recording_frame(rec.get(), &f, &error);
    if (st == ReadStatus::kError) QM_FUZZ_CHECK(!error.empty());
    if (st != ReadStatus::kFrame) break;
    QM_FUZZ_CHECK(f.camera.width == info.width && f.camera.height == info.height);
    const int need = getFrameOutSize(&f.camera, 0);
    QM_FUZZ_CHECK(need >= 0);
    out.resize(size_t(need > 0 ? need : 1));
    const int sent = getMotionResultFrame(&md, &f.camera, f.time_ms, 0, 0, out.data(), out.size());
    QM_FUZZ_CHECK(sent >= 0);
  }
  cvFreeImageQM(md.frame1);
  return 0;
}
