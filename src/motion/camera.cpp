// Camera frames as the camera hands them over: the checks, the road on the
// frame's own rows, and the frame to send packed into a separate buffer.
#include "imgproc/planes.h"
#include "imgproc/size_rules.h"
#include "motion/bridge_support.h"
#include "motion/frame_out.h"
#include "motion/frame_rules.h"
#include "motion/road.h"

namespace {

// The rows the working image is sampled from: the luma plane, or the packed
// frame's own rows.
qm::FrameRows sampled_rows(const CameraFrameQM& f) {
  const CameraPlaneQM& p = f.planes[0];
  const bool planar = f.format == QM_FRAME_YUV_420_888;
  const QM_IMAGE_TYPE code = planar ? QM_CV_YUV2GRAY_420 : QM_IMAGE_TYPE(f.format);
  return {p.data, p.rowStride, f.width, f.height, planar ? 1 : qm::packed_pixel_bytes(code), code};
}

// An even-sized 4:2:0 frame halved: every second luma row and column, then
// every second chroma pair of every second chroma row.
void write_half_420(const unsigned char* luma, int64_t lumaStride, const qm::ChromaPlanes& chroma,
                    unsigned char* out, int w, int h) {
  qm::half_plane(luma, lumaStride, out, h, w / 2, 1, w);
  qm::half_chroma(chroma, out + int64_t(h / 2) * (w / 2), h / 2, (w + 3) / 4, w / 2);
}

// YUV_420_888 as NV21: the Y rows, then V,U pairs.
void write_yuv_420_888(const CameraFrameQM& f, int ocrFlag, unsigned char* out) {
  const CameraPlaneQM &y = f.planes[0], &u = f.planes[1], &v = f.planes[2];
  const int w = f.width, h = f.height;
  const qm::ChromaPlanes vu = {v.data,      u.data,        v.rowStride,
                               u.rowStride, v.pixelStride, u.pixelStride};
  if (ocrFlag) {
    qm::copy_rows(y.data, y.rowStride, out, h, w);
    qm::interleave_chroma(vu, out + int64_t(w) * h, h / 2, w / 2);
    return;
  }
  write_half_420(y.data, y.rowStride, vu, out, w, h);
}

// A packed frame without the padding at its row ends, whole or halved.
void write_packed(const CameraFrameQM& f, int ocrFlag, unsigned char* out) {
  const CameraPlaneQM& p = f.planes[0];
  const int w = f.width, h = f.height;
  const int pixelBytes = qm::packed_pixel_bytes(f.format);
  if (ocrFlag) {
    const int rows = f.format == QM_CV_YUV2GRAY_420 ? h + h / 2 : h;
    qm::copy_rows(p.data, p.rowStride, out, rows, int64_t(w) * pixelBytes);
    return;
  }
  switch (f.format) {
    case QM_CV_YUV2GRAY_420: {
      // Even sizes: no chroma pair reaches past its row.
      const unsigned char* chroma = p.data + int64_t(h) * p.rowStride;
      const qm::ChromaPlanes nv = {chroma, chroma + 1, p.rowStride, p.rowStride, 2, 2};
      write_half_420(p.data, p.rowStride, nv, out, w, h);
      return;
    }
    case QM_CV_YUV2GRAY_UYVY:
    case QM_CV_YUV2GRAY_YUY2:
      qm::half_422(p.data, p.rowStride, out, w, h);
      return;
    default:  // grey, BGR, RGB; one pixel wide or high halves to nothing
      if (w >= 2 && h >= 2)
        qm::half_plane(p.data, p.rowStride, out, h / 2 * 2, w / 2, pixelBytes, w);
      return;
  }
}

// The caller's buffer, checked for its capacity before the road.
unsigned char* callers_buffer(void* context, int) { return static_cast<unsigned char*>(context); }

int checked_camera_road(MotionDetection* md, const CameraFrameQM* frame, int64_t nowTime,
                        const qm::Thresholds& thr, int ocrFlag, unsigned char* out,
                        size_t outCapacity) {
  if (!md) return QM_FRAME_E_RECORD;
  const int outBytes = getFrameOutSize(frame, ocrFlag);
  if (outBytes < 0) return outBytes;
  if (!out || outCapacity < size_t(outBytes)) return QM_FRAME_E_OUT;
  return qm::camera_road(md, *frame, nowTime, thr, ocrFlag, {callers_buffer, out});
}

}  // namespace

namespace qm {

int camera_road(MotionDetection* md, const CameraFrameQM& frame, int64_t nowTime,
                const Thresholds& thr, int ocrFlag, const SendBuffer& out) {
  switch (frame_road(md, sampled_rows(frame), nowTime, thr)) {
    case RoadEnd::kNoMemory:
      return QM_FRAME_E_NO_MEMORY;
    case RoadEnd::kDropped:
    case RoadEnd::kCompared:
      return 0;
    case RoadEnd::kSent:
      break;
  }
  // 5. The frame to send, packed into a buffer of its own.
  const int bytes = camera_out_bytes(frame, ocrFlag);
  unsigned char* buffer = out.obtain(out.context, bytes);
  if (!buffer) return 0;
  write_frame_to_send(frame, ocrFlag, buffer);
  return bytes;
}

void write_frame_to_send(const CameraFrameQM& frame, int ocrFlag, unsigned char* out) {
  if (frame.format == QM_FRAME_YUV_420_888)
    write_yuv_420_888(frame, ocrFlag, out);
  else
    write_packed(frame, ocrFlag, out);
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
  if (int e = qm::check_camera_frame(frame)) return e;
  return qm::camera_out_bytes(*frame, ocrFlag);
}

QM_API const char* getFrameErrorText(int code) {
  switch (code) {
    case QM_FRAME_E_RECORD:
      return "no detector record or no frame";
    case QM_FRAME_E_FORMAT:
      return "format is not YUV_420_888 (35) nor one of the codes 0, 6, 7, 106, 123, 124";
    case QM_FRAME_E_WIDTH:
      return "width below 1, or odd for a 4:2:0 frame";
    case QM_FRAME_E_HEIGHT:
      return "height below 1, or odd for a 4:2:0 frame";
    case QM_FRAME_E_TOO_LARGE:
      return "the frame or a plane holds more than 2^31 - 1 bytes";
    case QM_FRAME_E_Y_DATA:
      return "no Y plane (or packed frame)";
    case QM_FRAME_E_Y_ROW_STRIDE:
      return "Y (or packed) row stride below the bytes of a row";
    case QM_FRAME_E_Y_LENGTH:
      return "Y (or packed) plane ends before its last row's last byte";
    case QM_FRAME_E_U_DATA:
      return "no U plane";
    case QM_FRAME_E_U_ROW_STRIDE:
      return "U row stride below the bytes of a chroma row";
    case QM_FRAME_E_U_PIXEL_STRIDE:
      return "U pixel stride neither 1 nor 2";
    case QM_FRAME_E_U_LENGTH:
      return "U plane ends before its last row's last byte";
    case QM_FRAME_E_V_DATA:
      return "no V plane";
    case QM_FRAME_E_V_ROW_STRIDE:
      return "V row stride below the bytes of a chroma row";
    case QM_FRAME_E_V_PIXEL_STRIDE:
      return "V pixel stride neither 1 nor 2";
    case QM_FRAME_E_V_LENGTH:
      return "V plane ends before its last row's last byte";
    case QM_FRAME_E_OUT:
      return "no output buffer, or one smaller than a send writes";
    case QM_FRAME_E_NO_MEMORY:
      return "no memory for the detector's images";
    default:
      return "";
  }
}

}  // extern "C"
