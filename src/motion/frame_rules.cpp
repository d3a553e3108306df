// The size rules of frames: packed frames in one buffer, and camera frames
// whose planes have strides of their own and may end right after their last
// pixel.
#include "motion/frame_rules.h"

#include "imgproc/size_rules.h"

namespace {

// The codes of one plane's refusals.
struct PlaneErrors {
  int data, rowStride, pixelStride, length;
};
constexpr PlaneErrors kPlaneErrors[3] = {
    {QM_FRAME_E_Y_DATA, QM_FRAME_E_Y_ROW_STRIDE, 0, QM_FRAME_E_Y_LENGTH},
    {QM_FRAME_E_U_DATA, QM_FRAME_E_U_ROW_STRIDE, QM_FRAME_E_U_PIXEL_STRIDE, QM_FRAME_E_U_LENGTH},
    {QM_FRAME_E_V_DATA, QM_FRAME_E_V_ROW_STRIDE, QM_FRAME_E_V_PIXEL_STRIDE, QM_FRAME_E_V_LENGTH},
};

// A plane of rows rows, each reaching rowBytes bytes from its start: present,
// rows no closer than their bytes, and its length reaching the last byte of
// the last row (rowStride*(rows-1) + rowBytes, not a whole last row).
int check_plane(const CameraPlaneQM& p, int64_t rows, int64_t rowBytes, const PlaneErrors& e) {
  if (!p.data) return e.data;
  if (p.rowStride < rowBytes) return e.rowStride;
  const int64_t extent = p.rowStride * (rows - 1) + rowBytes;
  if (extent > qm::kMaxBytes) return QM_FRAME_E_TOO_LARGE;
  if (p.length < uint64_t(extent)) return e.length;
  return 0;
}

// U or V of a YUV_420_888 frame: width/2 samples a row, pixelStride apart.
int check_chroma_plane(const CameraPlaneQM& p, int64_t rows, int64_t samples,
                       const PlaneErrors& e) {
  if (!p.data) return e.data;
  if (p.pixelStride != 1 && p.pixelStride != 2) return e.pixelStride;
  return check_plane(p, rows, p.pixelStride * (samples - 1) + 1, e);
}

bool is_420(int format) { return format == QM_FRAME_YUV_420_888 || format == QM_CV_YUV2GRAY_420; }

}  // namespace

namespace qm {

bool frame_is_readable(int width, int height, int channels, int code) {
  if (width < 1 || height < 1) return false;
  const int64_t w = width, h = height;
  // w*h first: times a channel count it could pass 64 bits.
  if (w * h > kMaxBytes) return false;
  // The host's buffer must hold all the road reads: the frame in its code's
  // own layout (so BGR/RGB need 3 channels, packed 4:2:2 two).
  const int64_t length = host_frame_bytes(w, h, channels, code);
  if (length > kMaxBytes || length < packed_frame_bytes(w, h, code)) return false;
  // Nor is a frame whose grey image (sized by its code's rule) would pass
  // 32-bit sizes, as the toolkit's grey conversion refuses it.
  return code == QM_CV_YUV2GRAY_420 || image_size_for_code(w, h, code) <= kMaxBytes;
}

int check_camera_frame(const CameraFrameQM* frame) {
  if (!frame) return QM_FRAME_E_RECORD;
  const bool planar = frame->format == QM_FRAME_YUV_420_888;
  const int pixelBytes = planar ? 1 : packed_pixel_bytes(frame->format);
  if (pixelBytes == 0) return QM_FRAME_E_FORMAT;
  const bool even = is_420(frame->format);
  if (frame->width < 1 || (even && frame->width % 2)) return QM_FRAME_E_WIDTH;
  if (frame->height < 1 || (even && frame->height % 2)) return QM_FRAME_E_HEIGHT;
  // The packed frame it stands for must be one the road works on: the
  // frame to send, and every count on the way, fit 32 bits.
  const int code = planar ? int(QM_CV_YUV2GRAY_420) : frame->format;
  if (!frame_is_readable(frame->width, frame->height, pixelBytes, code))
    return QM_FRAME_E_TOO_LARGE;

  const int64_t w = frame->width, h = frame->height;
  const int64_t rows = frame->format == QM_CV_YUV2GRAY_420 ? h + h / 2 : h;
  if (int e = check_plane(frame->planes[0], rows, w * pixelBytes, kPlaneErrors[0])) return e;
  if (!planar) return 0;
  for (int k = 1; k <= 2; ++k)
    if (int e = check_chroma_plane(frame->planes[k], h / 2, w / 2, kPlaneErrors[k])) return e;
  return 0;
}

int camera_out_bytes(const CameraFrameQM& frame, int ocrFlag) {
  const int code = frame.format == QM_FRAME_YUV_420_888 ? int(QM_CV_YUV2GRAY_420) : frame.format;
  // The packed frame (NV21 for YUV_420_888), whole or halved.
  return int(ocrFlag ? packed_frame_bytes(frame.width, frame.height, code)
                     : half_frame_bytes(frame.width, frame.height, code));
}

}  // namespace qm
