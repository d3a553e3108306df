// One frame through getMotionResult or getMotionResultThreshold, or through
// their camera-frame forms.
#include "replay/replay.h"

#include <cstring>

namespace qm_tools {
namespace {

// A private copy of the reference frame, taken before the call replaces it.
IplImageQM* copy_reference(const IplImageQM* ref) {
  if (!ref) return nullptr;
  IplImageQM* copy = cvCreateImageQM(ref->width, ref->height, 1, QM_CV_GRAY2GRAY);
  if (copy) cvCopyImageQM(ref, copy);
  return copy;
}

// The working image and the change mask, built with the library's own
// difference and threshold. A reference of another shape was rebuilt by the
// detector and counted nothing, so the mask stays empty.
void capture_stages(const IplImageQM* before, const IplImageQM* after, StageImages* stages) {
  const size_t n = size_t(after->width) * size_t(after->height);
  stages->width = after->width;
  stages->height = after->height;
  stages->working.clear();
  stages->mask.assign(n, 0);
  if (n == 0) return;  // every row was cropped
  stages->working.assign(after->imageData, after->imageData + n);
  if (!before || before->width != after->width || before->height != after->height) return;
  IplImageQM* diff = cvCreateImageQM(after->width, after->height, 1, QM_CV_GRAY2GRAY);
  if (!diff) return;
  cvAbsDiffQM(before, after, diff);
  cvThresholdQM(diff, diff, QM_CHANGE_THRESHOLD, 255, QM_CV_THRESH_BINARY);
  std::memcpy(stages->mask.data(), diff->imageData, n);
  cvFreeImageQM(diff);
}

// The frame's outcome from the record after the call. The detector stamps
// every frame it compares; one it could not work on leaves the record as it
// was.
FrameRecord record_after(const MotionDetection& md, int64_t index, int64_t time_ms, bool gate_open,
                         bool sent) {
  FrameRecord r;
  r.index = index;
  r.time_ms = time_ms;
  r.accepted = gate_open && md.lastTimer == time_ms && md.frame1;
  r.changes = md.number_of_changes;
  r.state = md.state;
  r.min_thr = md.min_thr;
  r.max_thr = md.max_thr;
  r.sent = sent;
  return r;
}

}  // namespace

FrameRecord replay_frame(MotionDetection* md, const ReplaySettings& s, const FrameSource& source,
                         std::vector<uint8_t>* frame, int64_t index, int64_t time_ms,
                         StageImages* stages) {
  const PixelFormatInfo& f = format_info(source.format);
  const bool gate_open = isCompareDue(md, time_ms);
  IplImageQM* before = stages && gate_open ? copy_reference(md->frame1) : nullptr;

  unsigned char* out;
  if (s.explicit_thresholds) {
    out =
        getMotionResultThreshold(md, frame->data(), source.width, source.height, f.channels,
                                 QM_IMAGE_TYPE(f.code), time_ms, s.min_thr, s.max_thr, s.ocr_flag);
  } else {
    out = getMotionResult(md, frame->data(), source.width, source.height, f.channels,
                          QM_IMAGE_TYPE(f.code), time_ms, s.ocr_flag, s.finger_flag);
  }

  const FrameRecord r = record_after(*md, index, time_ms, gate_open, out != nullptr);
  if (stages && r.accepted) capture_stages(before, md->frame1, stages);
  cvFreeImageQM(before);
  return r;
}

FrameRecord replay_camera_frame(MotionDetection* md, const ReplaySettings& s,
                                const CameraFrameQM& frame, unsigned char* out, size_t out_capacity,
                                int64_t index, int64_t time_ms, StageImages* stages) {
  const bool gate_open = isCompareDue(md, time_ms);
  IplImageQM* before = stages && gate_open ? copy_reference(md->frame1) : nullptr;
  if (s.explicit_thresholds) {
    getMotionResultFrameThreshold(md, &frame, time_ms, s.min_thr, s.max_thr, s.ocr_flag, out,
                                  out_capacity);
  } else {
    getMotionResultFrame(md, &frame, time_ms, s.ocr_flag, s.finger_flag, out, out_capacity);
  }
  // The returned count cannot tell a send from none where the frame to send
  // has no bytes (a grey or colour frame one pixel wide or high); the record
  // can: the detector marks an accepted frame it sends.
  const bool accepted = gate_open && md->lastTimer == time_ms && md->frame1;
  if (stages && accepted) capture_stages(before, md->frame1, stages);
  cvFreeImageQM(before);
  return record_after(*md, index, time_ms, gate_open, accepted && md->lastSend == 1);
}

FrameRecord replay_steady_frame(SteadyDetectorQM* detector, const CameraFrameQM& frame,
                                unsigned char* out, size_t out_capacity, int64_t index,
                                int64_t time_ms) {
  const int n = steadyDetectorFrame(detector, &frame, time_ms, out, out_capacity);
  SteadyResultQM res{};
  res.size = sizeof res;
  steadyDetectorResult(detector, &res);
  FrameRecord r;
  r.index = index;
  r.time_ms = time_ms;
  r.steady = true;
  r.accepted = n >= 0;
  // A send of no bytes (a frame one pixel wide, halved) is still a send:
  // the result says so.
  r.sent = n > 0 || (n == 0 && res.sent);
  r.state = res.state;
  r.result.state = res.state;
  r.result.held = res.held;
  r.result.changed = res.changed;
  r.result.light = res.light;
  r.result.noise = res.noise;
  r.result.threshold = res.threshold;
  r.result.skin = res.skin;
  r.result.page_difference = res.pageDifference;
  r.result.still_ms = res.stillMs;
  r.changes = int(res.changed * 1000.0f + 0.5f);  // per mille of the cells
  return r;
}

}  // namespace qm_tools
