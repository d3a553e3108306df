// Camera frames as the camera hands them over: the checks, the road on the
// frame's own luma rows, and the frame to send packed into a separate buffer.
#include "frame/luma_rows.h"
#include "frame/rules.h"
#include "frame/send.h"
#include "motion/bridge_support.h"
#include "motion/road.h"

namespace {

// The caller's buffer, checked for its capacity before the road.
unsigned char* callers_buffer(void* context, int) { return static_cast<unsigned char*>(context); }

int checked_camera_road(MotionDetection* md, const CameraFrameQM* frame, int64_t nowTime,
                        const qm::Thresholds& thr, int ocrFlag, unsigned char* out,
                        size_t outCapacity) {
  if (!md) return QM_FRAME_E_RECORD;
  const int outBytes = qm::frame_out_size(frame, ocrFlag);
  if (outBytes < 0) return outBytes;
  if (!out || outCapacity < size_t(outBytes)) return QM_FRAME_E_OUT;
  return qm::camera_road(md, *frame, nowTime, thr, ocrFlag, {callers_buffer, out});
}

}  // namespace

namespace qm {

int camera_road(MotionDetection* md, const CameraFrameQM& frame, int64_t nowTime,
                const Thresholds& thr, int ocrFlag, const SendBuffer& out) {
  switch (frame_road(md, luma_rows(frame), nowTime, thr)) {
    case RoadEnd::kNoMemory:
      return QM_FRAME_E_NO_MEMORY;
    case RoadEnd::kDropped:
    case RoadEnd::kCompared:
      return 0;
    case RoadEnd::kSent:
      break;
  }
  // 5. The frame to send, packed into a buffer of its own.
  const int bytes = frame_out_bytes(frame, ocrFlag);
  unsigned char* buffer = out.obtain(out.context, bytes);
  if (!buffer) return 0;
  write_frame_to_send(frame, ocrFlag, buffer);
  return bytes;
}

}  // namespace qm

extern "C" {

QM_API int getMotionResultFrame(MotionDetection* md, const CameraFrameQM* frame, int64_t nowTime,
                                int ocrFlag, int fingerFlag, unsigned char* out,
                                size_t outCapacity) {
  return checked_camera_road(md, frame, nowTime, qm::Thresholds::modes(ocrFlag, fingerFlag),
                             ocrFlag, out, outCapacity);
}

QM_API int getMotionResultFrameThreshold(MotionDetection* md, const CameraFrameQM* frame,
                                         int64_t nowTime, int min_thr, int max_thr, int ocrFlag,
                                         unsigned char* out, size_t outCapacity) {
  return checked_camera_road(md, frame, nowTime, qm::Thresholds::fixed(min_thr, max_thr), ocrFlag,
                             out, outCapacity);
}

QM_API int getFrameOutSize(const CameraFrameQM* frame, int ocrFlag) {
  return qm::frame_out_size(frame, ocrFlag);
}

}  // extern "C"
